# JUCE 8.0.6 with this project's changes to it (tools/juce_patches), which the build applies to a
# copy of whatever JUCE tree it is given (cmake/juce_patches.cmake). On a Linux machine with apt,
# tools/fetch_juce.sh downloads, checks and unpacks Debian's source package once (its patches make
# JUCE link the system's zlib, libpng and libjpeg), and the patched copy is .cache/juce/src. On any
# other machine, SONVELLA_JUCE_DIR names an unpacked JUCE 8.0.6 tree (the release archive, or a
# clone of the 8.0.6 tag without line-ending conversion), and the patched copy is in the build folder.
set(SONVELLA_JUCE_DIR "" CACHE PATH "An unpacked JUCE tree to use instead of fetching one; the build patches a copy of it")

include("${CMAKE_CURRENT_LIST_DIR}/juce_patches.cmake")

# Earlier configures cached the patched copy of the fetched tree here; that path still means "the
# fetched one".
set(sonvella_fetched_juce_dir "${CMAKE_SOURCE_DIR}/.cache/juce/src")
if(NOT SONVELLA_JUCE_DIR OR SONVELLA_JUCE_DIR STREQUAL sonvella_fetched_juce_dir)
    if(NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
        message(FATAL_ERROR "Set SONVELLA_JUCE_DIR to an unpacked JUCE 8.0.6 tree (tools/fetch_juce.sh "
                            "fetches one on Linux only)")
    endif()
    # Run at every configure (quick once fetched).
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/fetch_juce.sh"
        OUTPUT_VARIABLE sonvella_pristine_juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch JUCE (tools/fetch_juce.sh failed)")
    endif()
    set(juce_dir "${sonvella_fetched_juce_dir}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/fetch_juce.sh")
else()
    set(sonvella_pristine_juce_dir "${SONVELLA_JUCE_DIR}")
    set(juce_dir "${CMAKE_BINARY_DIR}/juce-src")
endif()

sonvella_patch_juce("${sonvella_pristine_juce_dir}" "${juce_dir}" "${CMAKE_SOURCE_DIR}/tools/juce_patches")
# Configure again when a patch is added, changed or removed.
file(GLOB juce_patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/juce_patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/juce_patches.cmake" ${juce_patches})

add_subdirectory("${juce_dir}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
