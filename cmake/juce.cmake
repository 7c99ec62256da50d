# JUCE comes from Debian's source package (its patches make it link the system's
# zlib, libpng and libjpeg). tools/fetch_juce.sh downloads, checks and unpacks it once.
set(SONVELLA_JUCE_DIR "" CACHE PATH "An unpacked JUCE tree to use instead of fetching one")

if(NOT SONVELLA_JUCE_DIR)
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/fetch_juce.sh"
        OUTPUT_VARIABLE fetched_juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE (tools/fetch_juce.sh failed)")
    endif()
    set(SONVELLA_JUCE_DIR "${fetched_juce_dir}" CACHE PATH "An unpacked JUCE tree to use instead of fetching one" FORCE)
endif()

add_subdirectory("${SONVELLA_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
