# JUCE comes from Debian's source package (its patches make it link the system's
# zlib, libpng and libjpeg). tools/fetch_juce.sh downloads, checks and unpacks it once, and applies
# this project's own changes to JUCE (tools/juce_patches) to the tree the build uses.
set(SONVELLA_JUCE_DIR "" CACHE PATH "An unpacked JUCE tree to use instead of fetching one")

# Earlier configures cached the fetched tree here; that path still means "the fetched one".
set(sonvella_fetched_juce_dir "${CMAKE_SOURCE_DIR}/.cache/juce/src")
if(NOT SONVELLA_JUCE_DIR OR SONVELLA_JUCE_DIR STREQUAL sonvella_fetched_juce_dir)
    # Run at every configure (quick once fetched), and configure again when a patch changes.
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/fetch_juce.sh"
        OUTPUT_VARIABLE juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE (tools/fetch_juce.sh failed)")
    endif()
    file(GLOB juce_patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/juce_patches/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/tools/fetch_juce.sh" ${juce_patches})
else()
    set(juce_dir "${SONVELLA_JUCE_DIR}")
endif()

add_subdirectory("${juce_dir}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
