# GoogleTest suites. Every test case runs in a process of its own (gtest_discover_tests), so a
# test may set HOME or start the process-wide log without touching its neighbours.
include(CTest)

if(NOT BUILD_TESTING)
    return()
endif()

find_package(GTest REQUIRED)

file(GLOB_RECURSE sonvella_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/*.cpp")
list(FILTER sonvella_test_sources EXCLUDE REGEX "/tests/bench/")

add_executable(SonvellaTests ${sonvella_test_sources})
target_include_directories(SonvellaTests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_compile_definitions(SonvellaTests PRIVATE
    SONVELLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SONVELLA_STANDALONE_PATH="$<TARGET_FILE:Sonvella_Standalone>")
sonvella_use_juce_headers(SonvellaTests)
target_link_libraries(SonvellaTests PRIVATE GTest::gtest GTest::gmock)
# The end-to-end tests start the real program.
add_dependencies(SonvellaTests Sonvella_Standalone)

# The HTTPS test server: Debian's cpp-httplib, built with OpenSSL (its pkg-config flags carry
# CPPHTTPLIB_OPENSSL_SUPPORT and the other options the library was built with), and OpenSSL for
# the self-signed certificate the tests make.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::cpp_httplib)
    pkg_check_modules(cpp_httplib REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
find_package(OpenSSL REQUIRED)
target_link_libraries(SonvellaTests PRIVATE PkgConfig::cpp_httplib OpenSSL::SSL OpenSSL::Crypto)

include(GoogleTest)
gtest_discover_tests(SonvellaTests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)

# Benchmarks print figures; they are built with the tests and run by hand (tools/bench.sh).
find_package(benchmark QUIET)
file(GLOB sonvella_bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/bench/*.cpp")

# The yardstick of the idle-cost benchmark: an empty stand-alone plug-in with the program's flags.
juce_add_plugin(EmptyPlugin
    PRODUCT_NAME "EmptyPlugin"
    FORMATS Standalone
    PLUGIN_MANUFACTURER_CODE Snvl
    PLUGIN_CODE Emp1
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(EmptyPlugin PRIVATE "${CMAKE_SOURCE_DIR}/tests/bench/empty_plugin/empty_plugin.cpp")
target_link_libraries(EmptyPlugin PRIVATE juce::juce_audio_utils SonvellaJuceOptions)
if(benchmark_FOUND AND sonvella_bench_sources)
    add_executable(SonvellaBenchmarks ${sonvella_bench_sources})
    sonvella_use_juce_headers(SonvellaBenchmarks)
    target_link_libraries(SonvellaBenchmarks PRIVATE benchmark::benchmark)
endif()

# End-to-end runs of the real program in an X display (the test command provides Xvfb).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB sonvella_e2e_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py")
foreach(e2e_test IN LISTS sonvella_e2e_tests)
    get_filename_component(e2e_name "${e2e_test}" NAME_WE)
    add_test(NAME "e2e.${e2e_name}"
        COMMAND "${Python3_EXECUTABLE}" -m unittest -v "${e2e_name}"
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/e2e")
    set_tests_properties("e2e.${e2e_name}" PROPERTIES
        ENVIRONMENT "SONVELLA_APP=$<TARGET_FILE:Sonvella_Standalone>;SONVELLA_DEV_BACKEND=$<TARGET_FILE:SonvellaDevBackend>;SONVELLA_API_BASE_URL=${SONVELLA_API_BASE_URL};SONVELLA_WEBSITE_URL=${SONVELLA_WEBSITE_URL};PYTHONDONTWRITEBYTECODE=1"
        TIMEOUT 600
        # One mouse and one screen: the end-to-end runs never overlap.
        RUN_SERIAL TRUE)
endforeach()

# Paints every view state into docs/screenshots for the README (tools/make_screenshots.sh).
add_executable(SonvellaStateShots "${CMAKE_SOURCE_DIR}/tools/state_shots/state_shots.cpp")
sonvella_use_juce_headers(SonvellaStateShots)
