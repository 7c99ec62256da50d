# libFuzzer targets for the readers of outside input, one program per folder of tests/fuzz/ (its
# harness and a corpus/ folder of seeds). They are built only by clang with "fuzzer-no-link" among
# the sanitizers (-DSONVELLA_SANITIZE=address,undefined,fuzzer-no-link), so the one instrumented
# build of the program library serves the sanitized test suite and the fuzzers alike.
#
# A target's folder may hold a libFuzzer "dictionary" of the tokens its format is made of.
#
# Each target is also a test, fuzz.<name> (label "fuzz"): it runs every seed (its corpus folder and
# the matching inputs of tests/platform/fixtures/fuzz_findings) and then fuzzes for
# SONVELLA_FUZZ_SECONDS, writing what it finds under the build folder, never into the sources.
# tools/fuzz.sh runs longer campaigns.
if(NOT BUILD_TESTING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT SONVELLA_PLATFORM STREQUAL "linux")
    return()
endif()

string(REPLACE "," ";" sonvella_sanitizer_list "${SONVELLA_SANITIZE}")

if(NOT "fuzzer-no-link" IN_LIST sonvella_sanitizer_list)
    return()
endif()

set(SONVELLA_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz.<name> test fuzzes after running its seeds")

find_package(CURL REQUIRED)

set(sonvella_fuzz_findings "${CMAKE_SOURCE_DIR}/tests/platform/fixtures/fuzz_findings")

# sonvella_add_fuzz_target(<name> [FINDINGS <glob> ...] [SEEDS <file> ...] [LIBRARIES <target> ...])
# FINDINGS: file patterns in the findings folder that seed this target too; SEEDS: other files of
# the repository that do.
function(sonvella_add_fuzz_target name)
    cmake_parse_arguments(PARSE_ARGV 1 fuzz "" "" "FINDINGS;SEEDS;LIBRARIES")

    set(target "SonvellaFuzz_${name}")
    set(folder "${CMAKE_SOURCE_DIR}/tests/fuzz/${name}")
    add_executable(${target} "${folder}/${name}_fuzz.cpp")
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    sonvella_use_juce_headers(${target})
    target_link_libraries(${target} PRIVATE ${fuzz_LIBRARIES})
    # The program library is built with fuzzer-no-link; the fuzzer's own main comes in here.
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(SonvellaFuzzers ${target})

    # The seeds from elsewhere in the repository, listed for -seed_inputs.
    set(seed_files ${fuzz_SEEDS})

    foreach(pattern IN LISTS fuzz_FINDINGS)
        file(GLOB matching LIST_DIRECTORIES false "${sonvella_fuzz_findings}/${pattern}")
        list(APPEND seed_files ${matching})
    endforeach()

    list(JOIN seed_files "," seed_list)
    set(seed_list_file "${CMAKE_BINARY_DIR}/fuzz/${name}/findings.txt")
    file(CONFIGURE OUTPUT "${seed_list_file}" CONTENT "${seed_list}")

    add_test(NAME "fuzz.${name}"
        COMMAND "${CMAKE_COMMAND}"
                "-DFUZZER=$<TARGET_FILE:${target}>"
                "-DCORPUS=${folder}/corpus"
                "-DSEED_LIST=${seed_list_file}"
                "-DWORK_DIR=${CMAKE_BINARY_DIR}/fuzz/${name}"
                "-DSECONDS=${SONVELLA_FUZZ_SECONDS}"
                "-DDICTIONARY=${folder}/dictionary"
                "-DLEAK_SUPPRESSIONS=${CMAKE_SOURCE_DIR}/tools/sanitizers/lsan.supp"
                -P "${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz_test.cmake")
    set_tests_properties("fuzz.${name}" PROPERTIES
        LABELS fuzz
        TIMEOUT 600)
    sonvella_test_needs("fuzz.${name}" ${target})
endfunction()

add_custom_target(SonvellaFuzzers)

sonvella_add_fuzz_target(appcast FINDINGS "[ACDIKMNP]_*")
sonvella_add_fuzz_target(strict_json FINDINGS "[BFGHLO]_*" "L2_*" LIBRARIES nlohmann_json::nlohmann_json)
sonvella_add_fuzz_target(web_address FINDINGS "Q_web_address/*" LIBRARIES CURL::libcurl)
sonvella_add_fuzz_target(deep_link FINDINGS "E_deep_link_*")
sonvella_add_fuzz_target(startup_url FINDINGS "E_startup_url_*")
sonvella_add_fuzz_target(version_compare FINDINGS "R_*")
sonvella_add_fuzz_target(session_file FINDINGS "[BFGHLO]_*" "L2_*" LIBRARIES nlohmann_json::nlohmann_json)
sonvella_add_fuzz_target(signin_states)
sonvella_add_fuzz_target(url_handler_files)
sonvella_add_fuzz_target(design FINDINGS "[BGHLO]_*" "L2_*" SEEDS "${CMAKE_SOURCE_DIR}/resources/design.json")
sonvella_add_fuzz_target(log_line FINDINGS "W_*")
sonvella_add_fuzz_target(home_paths FINDINGS "X_*" "Y_*")
sonvella_add_fuzz_target(atspi_dispatch)
# The main view's window goes on a bare X server, as in the tests.
target_sources(SonvellaFuzz_atspi_dispatch PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/x_errors.cpp")
