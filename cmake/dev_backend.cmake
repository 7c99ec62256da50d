# The local development backend (tools/dev_backend): the sign-in endpoints on 127.0.0.1 for
# development builds and the end-to-end tests. Plain C++17 on Debian's cpp-httplib and
# nlohmann-json3-dev, no JUCE, Linux calls (getrandom). It is built only where these are found
# (tools/setup.sh installs them on Linux); a build without it, such as one for Windows, leaves it,
# the end-to-end runs and its own tests out.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::cpp_httplib)
    pkg_check_modules(cpp_httplib QUIET IMPORTED_TARGET cpp-httplib)
endif()
find_package(nlohmann_json 3 QUIET)
find_package(Threads QUIET)

set(sonvella_dev_backend_missing "")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND sonvella_dev_backend_missing "Linux")
endif()
if(NOT TARGET PkgConfig::cpp_httplib)
    list(APPEND sonvella_dev_backend_missing "cpp-httplib (libcpp-httplib-dev)")
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
    list(APPEND sonvella_dev_backend_missing "nlohmann-json (nlohmann-json3-dev)")
endif()
if(NOT Threads_FOUND)
    list(APPEND sonvella_dev_backend_missing "threads")
endif()
if(sonvella_dev_backend_missing)
    list(JOIN sonvella_dev_backend_missing ", " sonvella_dev_backend_missing)
    message(STATUS "Sonvella: the development backend is left out; it needs ${sonvella_dev_backend_missing}")
    return()
endif()

file(GLOB sonvella_dev_backend_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/dev_backend/*.cpp")
add_executable(SonvellaDevBackend ${sonvella_dev_backend_sources})
target_compile_features(SonvellaDevBackend PRIVATE cxx_std_17)
target_compile_options(SonvellaDevBackend PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
target_link_libraries(SonvellaDevBackend PRIVATE PkgConfig::cpp_httplib nlohmann_json::nlohmann_json Threads::Threads)
