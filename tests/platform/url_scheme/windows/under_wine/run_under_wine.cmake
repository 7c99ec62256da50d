# Builds url_scheme_registry_wine.cpp beside this file with Debian's MinGW cross compiler and runs
# it under Wine in a fresh private prefix. Prints "SKIPPED: ..." (which CTest reports as a
# skip) when the compiler or Wine is not installed.
#   cmake -DSOURCE_DIR=<project root> -DWORK_DIR=<scratch folder> -P run_under_wine.cmake
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT WINE64)
    find_program(WINE64 wine64)
endif()

if(NOT MINGW_CXX OR NOT WINE64)
    message("SKIPPED: needs x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64-posix) and wine64; "
            "tools/setup.sh installs both")
    return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(program "${WORK_DIR}/url_scheme_registry_wine.exe")

execute_process(
    COMMAND "${MINGW_CXX}" -std=c++17 -O1 -Wall -Wextra -static
            -I "${SOURCE_DIR}/source"
            "${SOURCE_DIR}/source/platform/url_scheme/windows/url_scheme_registry.cpp"
            "${SOURCE_DIR}/tests/platform/url_scheme/windows/under_wine/url_scheme_registry_wine.cpp"
            -ladvapi32 -o "${program}"
    RESULT_VARIABLE compiled)
if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "MinGW could not build the registry test program")
endif()

# No display: the program is a console program and Wine's first start must not open windows.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            "WINEPREFIX=${WORK_DIR}/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
            "${WINE64}" "${program}"
    RESULT_VARIABLE ran
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}")
if(NOT ran EQUAL 0)
    message(FATAL_ERROR "the registry checks failed under Wine (exit ${ran})\n${errors}")
endif()
