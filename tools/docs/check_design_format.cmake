# Checks that the design format's document names every key and keyword the program reads from a
# design: the text constants declared in the `namespace design_...` blocks of the headers under
# SOURCE_DIR (wherever in that tree they sit). A value counts as named when the document holds it
# in backticks or in double quotes. Prints each value it misses and fails when there is one.
#   cmake -DSOURCE_DIR=<source/view> -DDOCUMENT=<docs/design-format.md> -P check_design_format.cmake
cmake_minimum_required(VERSION 3.22)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(READ "${DOCUMENT}" document)
file(GLOB_RECURSE headers "${SOURCE_DIR}/*.h")

set(constants 0)
set(missing "")
foreach(header IN LISTS headers)
    file(READ "${header}" text)
    # Semicolons would split the matches into list items.
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "namespace[ \t\r\n]+design_[A-Za-z0-9_]+[ \t\r\n]*{[^}]*}" blocks "${text}")
    foreach(block IN LISTS blocks)
        string(REGEX REPLACE "^namespace[ \t\r\n]+(design_[A-Za-z0-9_]+).*$" "\\1" space "${block}")
        string(REGEX MATCHALL "[A-Za-z0-9_]+[ \t]*=[ \t]*\"[^\"]*\"" definitions "${block}")
        foreach(definition IN LISTS definitions)
            string(REGEX REPLACE "^([A-Za-z0-9_]+)[ \t]*=[ \t]*\"([^\"]*)\"$" "\\1" name "${definition}")
            string(REGEX REPLACE "^([A-Za-z0-9_]+)[ \t]*=[ \t]*\"([^\"]*)\"$" "\\2" value "${definition}")
            math(EXPR constants "${constants} + 1")
            string(FIND "${document}" "`${value}`" in_backticks)
            string(FIND "${document}" "\"${value}\"" in_quotes)
            if(in_backticks LESS 0 AND in_quotes LESS 0)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${header}")
                list(APPEND missing "${shown}: ${space}::${name} \"${value}\"")
            endif()
        endforeach()
    endforeach()
endforeach()

if(constants EQUAL 0)
    message(FATAL_ERROR "check_design_format: no `namespace design_...` constants found under ${SOURCE_DIR}")
endif()
if(missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "check_design_format: ${DOCUMENT} does not name:\n  ${shown}")
endif()
message(STATUS "check_design_format: ${constants} design constants, all named in ${DOCUMENT}")
