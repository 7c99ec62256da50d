# The local development backend (tools/dev_backend): the sign-in endpoints on 127.0.0.1 for
# development builds and the end-to-end tests. Plain C++17 on Debian's cpp-httplib, no JUCE. It is
# built only where its libraries are found (tools/setup.sh installs them on Linux); a build without
# it, such as one for Windows, leaves it and the end-to-end runs out.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::cpp_httplib)
    pkg_check_modules(cpp_httplib QUIET IMPORTED_TARGET cpp-httplib)
endif()
find_package(Threads QUIET)

if(NOT TARGET PkgConfig::cpp_httplib OR NOT Threads_FOUND)
    message(STATUS "Sonvella: cpp-httplib not found; the development backend is left out")
    return()
endif()

add_executable(SonvellaDevBackend "${CMAKE_SOURCE_DIR}/tools/dev_backend/dev_backend.cpp")
target_compile_features(SonvellaDevBackend PRIVATE cxx_std_17)
target_compile_options(SonvellaDevBackend PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
target_link_libraries(SonvellaDevBackend PRIVATE PkgConfig::cpp_httplib Threads::Threads)
