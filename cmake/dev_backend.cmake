# The local development backend (tools/dev_backend): the sign-in endpoints on 127.0.0.1 for
# development builds and the end-to-end tests. Plain C++17 on Debian's cpp-httplib, no JUCE.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::cpp_httplib)
    pkg_check_modules(cpp_httplib REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
find_package(Threads REQUIRED)

add_executable(SonvellaDevBackend "${CMAKE_SOURCE_DIR}/tools/dev_backend/dev_backend.cpp")
target_compile_features(SonvellaDevBackend PRIVATE cxx_std_17)
target_compile_options(SonvellaDevBackend PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
target_link_libraries(SonvellaDevBackend PRIVATE PkgConfig::cpp_httplib Threads::Threads)
