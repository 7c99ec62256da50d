# Checks that the folders and files comments name exist. In the comments of the C++, CMake, shell
# and Python files under source/, tests/, tools/ and cmake/ of ROOT (fixtures and fuzz corpora are
# data and left out), a path is a word that starts with a folder of the repository's top
# (`source/`, `tools/`, ...), taken from ROOT, or with a layer of LAYERS_FILE (`platform/`,
# `view/`, ...), taken from ROOT/source (or, in a test, from ROOT/tests too). Patterns (`*`, `<name>`,
# `...`) are not paths. Prints each path that names nothing and fails when there is one.
#   cmake -DROOT=<repository> -DLAYERS_FILE=<cmake/layers.cmake> -P check_comment_folders.cmake
cmake_minimum_required(VERSION 3.22)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include("${LAYERS_FILE}")

set(top_folders source tests tools cmake docs resources packaging)
list(JOIN top_folders "|" top_pattern)
list(JOIN SONVELLA_LAYERS "|" layer_pattern)
# The characters a path is made of, and those of a pattern that stands for paths.
set(path_chars "A-Za-z0-9_./*<>{}$-")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
    "${ROOT}/source/*" "${ROOT}/tests/*" "${ROOT}/tools/*" "${ROOT}/cmake/*")
if(EXISTS "${ROOT}/CMakeLists.txt")
    list(APPEND files CMakeLists.txt)
endif()
list(FILTER files EXCLUDE REGEX "(^|/)(fixtures|corpus)/")
list(FILTER files INCLUDE REGEX "(\\.(h|cpp|c|cmake|sh|py|h\\.in)|/CMakeLists\\.txt)$")

set(paths 0)
set(missing "")
foreach(file IN LISTS files)
    file(READ "${ROOT}/${file}" text)
    # Semicolons would split the matches into list items; a newline in front lets the first line's
    # comment start after one like the others.
    string(REPLACE ";" "," text "\n${text}")
    # A comment starts at the line's start or after a blank: "//" or "/*" in C++, "# " elsewhere
    # (so neither "http://" nor a quoted "#include" counts).
    if(file MATCHES "\\.(h|cpp|c|h\\.in)$")
        string(REGEX MATCHALL "[ \t\n](//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/)" comments "${text}")
    else()
        string(REGEX MATCHALL "[ \t\n]#[ \t][^\n]*" comments "${text}")
    endif()
    foreach(comment IN LISTS comments)
        string(REGEX MATCHALL "(^|[^${path_chars}])(${top_pattern}|${layer_pattern})/[${path_chars}]*"
               words "${comment}")
        foreach(word IN LISTS words)
            string(REGEX REPLACE "^[^${path_chars}]" "" word "${word}")
            if(word MATCHES "[*<>{}$]|\\.\\.")
                continue()
            endif()
            # A sentence may end on a path.
            string(REGEX REPLACE "[.-]+$" "" path "${word}")
            string(REGEX REPLACE "/.*$" "" first "${path}")
            math(EXPR paths "${paths} + 1")
            if(first IN_LIST top_folders)
                set(candidates "${ROOT}/${path}")
            elseif(file MATCHES "^tests/")
                set(candidates "${ROOT}/source/${path}" "${ROOT}/tests/${path}")
            else()
                set(candidates "${ROOT}/source/${path}")
            endif()
            set(found FALSE)
            foreach(candidate IN LISTS candidates)
                if(EXISTS "${candidate}")
                    set(found TRUE)
                endif()
            endforeach()
            if(NOT found)
                list(APPEND missing "${file}: ${path}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(paths EQUAL 0)
    message(FATAL_ERROR "check_comment_folders: no comment under ${ROOT} names a folder")
endif()
if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "check_comment_folders: comments name folders or files that do not exist:\n  ${shown}")
endif()
message(STATUS "check_comment_folders: ${paths} paths in comments, all of them there")
