# Checks that every `#include "<folder>/..."` in a source tree is allowed by the layer table of
# cmake/layers.cmake. Prints each include it refuses and fails when there is one.
#   cmake -DSOURCE_DIR=<tree> -DLAYERS_FILE=<cmake/layers.cmake> -P check_layers.cmake
cmake_minimum_required(VERSION 3.22)
include("${LAYERS_FILE}")

set(refused "")
foreach(layer IN LISTS SONVELLA_LAYERS)
    set(allowed ${layer} ${SONVELLA_LAYER_${layer}_USES})
    file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" folder "${line}")
            list(FIND SONVELLA_LAYERS "${folder}" known)
            list(FIND allowed "${folder}" permitted)
            if(known GREATER_EQUAL 0 AND permitted LESS 0)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
                string(STRIP "${line}" line)
                list(APPEND refused "${shown}: ${line} (${layer} may use: ${allowed})")
            endif()
        endforeach()
    endforeach()
endforeach()

# A folder of the tree that the table does not name is refused too: every folder has its place.
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry IN_LIST SONVELLA_LAYERS)
        list(APPEND refused "${entry}/: a folder the layer table does not name")
    endif()
endforeach()

if(refused)
    list(JOIN refused "\n  " shown)
    message(FATAL_ERROR "Includes against the layer order of cmake/layers.cmake:\n  ${shown}")
endif()
message(STATUS "layers: every include follows cmake/layers.cmake")
