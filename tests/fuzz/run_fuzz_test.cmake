# One fuzz.<name> test (cmake/fuzz.cmake): runs every seed of the target, then fuzzes for SECONDS.
# New corpus entries and any crashing input go under WORK_DIR, which starts empty each run.
#
#   cmake -DFUZZER=<program> -DCORPUS=<seed folder> -DSEED_LIST=<file of comma-separated seed files>
#         -DWORK_DIR=<scratch folder> -DSECONDS=<n> [-DDICTIONARY=<file>]
#         [-DLEAK_SUPPRESSIONS=<file>] -P run_fuzz_test.cmake
foreach(required FUZZER CORPUS SEED_LIST WORK_DIR SECONDS)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "run_fuzz_test.cmake needs -D${required}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")

set(arguments
    -max_total_time=${SECONDS}
    # A single input may take this long in a sanitized build on a busy machine.
    -timeout=25
    -rss_limit_mb=2048
    -print_final_stats=1
    "-artifact_prefix=${WORK_DIR}/artifacts/")

file(READ "${SEED_LIST}" seed_files)

if(NOT seed_files STREQUAL "")
    list(APPEND arguments "-seed_inputs=@${SEED_LIST}")
endif()

if(DEFINED DICTIONARY AND EXISTS "${DICTIONARY}")
    list(APPEND arguments "-dict=${DICTIONARY}")
endif()

# Undefined behaviour stops the run (the build does not recover from it) with its stack.
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")

# The leak checker knows the system libraries' process-lifetime blocks, unless told otherwise.
if(DEFINED LEAK_SUPPRESSIONS AND "$ENV{LSAN_OPTIONS}" STREQUAL "")
    set(ENV{LSAN_OPTIONS} "suppressions=${LEAK_SUPPRESSIONS}:print_suppressions=0")
endif()

execute_process(
    COMMAND "${FUZZER}" ${arguments} "${WORK_DIR}/corpus" "${CORPUS}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    file(GLOB found "${WORK_DIR}/artifacts/*")
    message(FATAL_ERROR "the fuzzer stopped with ${result}; inputs it kept: ${found}")
endif()
