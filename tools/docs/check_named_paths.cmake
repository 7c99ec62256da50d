# Checks that the folders and files the comments and the documents name exist.
#   Comments: those of the C++, CMake, shell and Python files under source/, tests/, tools/ and
#   cmake/ of ROOT (fixtures and fuzz corpora are data and left out).
#   Documents: README.md and every Markdown file under docs/, their whole text.
# A path is a word that starts with a folder of the repository's top (`source/`, `tools/`, ...),
# taken from ROOT, or with a layer of LAYERS_FILE (`platform/`, `view/`, ...), taken from
# ROOT/source (or, in a test or a document, from ROOT/tests too). A document's link target
# ("[text](target)") is a path too, taken from the document's folder, unless it is an address
# ("https://...", "mailto:") or an anchor of the page itself. Patterns (`*`, `<name>`, `...`) are
# not paths. Prints each path that names nothing as "<file>:<line>: <path>" and fails when there is
# one.
#   cmake -DROOT=<repository> -DLAYERS_FILE=<cmake/layers.cmake> -P check_named_paths.cmake
cmake_minimum_required(VERSION 3.22)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include("${LAYERS_FILE}")

set(top_folders source tests tools cmake docs resources packaging)
list(JOIN top_folders "|" top_pattern)
list(JOIN SONVELLA_LAYERS "|" layer_pattern)
# The characters a path is made of, and those of a pattern that stands for paths.
set(path_chars "A-Za-z0-9_./*<>{}$-")

file(GLOB_RECURSE code_files LIST_DIRECTORIES false RELATIVE "${ROOT}"
    "${ROOT}/source/*" "${ROOT}/tests/*" "${ROOT}/tools/*" "${ROOT}/cmake/*")
if(EXISTS "${ROOT}/CMakeLists.txt")
    list(APPEND code_files CMakeLists.txt)
endif()
list(FILTER code_files EXCLUDE REGEX "(^|/)(fixtures|corpus)/")
list(FILTER code_files INCLUDE REGEX "(\\.(h|cpp|c|cmake|sh|py|h\\.in)|/CMakeLists\\.txt)$")

file(GLOB_RECURSE documents LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/docs/*.md")
if(EXISTS "${ROOT}/README.md")
    list(APPEND documents README.md)
endif()

set(paths 0)
set(missing "")

# The line of `text` on which `word` first stands (1 when it is nowhere).
function(line_of text word out_var)
    string(FIND "${text}" "${word}" at)
    if(at LESS 0)
        set(at 0)
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX REPLACE "[^\n]" "" newlines "${before}")
    string(LENGTH "${newlines}" count)
    math(EXPR line "${count} + 1")
    set(${out_var} ${line} PARENT_SCOPE)
endfunction()

# Notes `path`, named in `file`, as missing unless one of the candidates after it exists.
function(check_path file text path)
    math(EXPR paths "${paths} + 1")
    set(paths ${paths} PARENT_SCOPE)
    foreach(candidate IN LISTS ARGN)
        if(EXISTS "${candidate}")
            return()
        endif()
    endforeach()
    line_of("${text}" "${path}" line)
    list(APPEND missing "${file}:${line}: ${path}")
    set(missing "${missing}" PARENT_SCOPE)
endfunction()

# Checks the paths among the words of `words_text` (comments, or a document's text) of `file`.
function(check_words file text words_text)
    string(REGEX MATCHALL "(^|[^${path_chars}])(${top_pattern}|${layer_pattern})/[${path_chars}]*"
           words "${words_text}")
    foreach(word IN LISTS words)
        string(REGEX REPLACE "^[^${path_chars}]" "" word "${word}")
        if(word MATCHES "[*<>{}$]|\\.\\.")
            continue()
        endif()
        # A sentence may end on a path.
        string(REGEX REPLACE "[.-]+$" "" path "${word}")
        string(REGEX REPLACE "/.*$" "" first "${path}")
        if(first IN_LIST top_folders)
            check_path("${file}" "${text}" "${path}" "${ROOT}/${path}")
        elseif(file MATCHES "^(tests/|docs/|README\\.md$)")
            check_path("${file}" "${text}" "${path}" "${ROOT}/source/${path}" "${ROOT}/tests/${path}")
        else()
            check_path("${file}" "${text}" "${path}" "${ROOT}/source/${path}")
        endif()
    endforeach()
    set(paths ${paths} PARENT_SCOPE)
    set(missing "${missing}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS code_files)
    file(READ "${ROOT}/${file}" text)
    # Semicolons would split the matches into list items.
    string(REPLACE ";" "," text "${text}")
    # A comment starts at the line's start or after a blank: "//" or "/*" in C++, "# " elsewhere
    # (so neither "http://" nor a quoted "#include" counts). A newline in front lets the first
    # line's comment start after one like the others.
    if(file MATCHES "\\.(h|cpp|c|h\\.in)$")
        string(REGEX MATCHALL "[ \t\n](//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/)" comments "\n${text}")
    else()
        string(REGEX MATCHALL "[ \t\n]#[ \t][^\n]*" comments "\n${text}")
    endif()
    foreach(comment IN LISTS comments)
        check_words("${file}" "${text}" "${comment}")
    endforeach()
endforeach()

# The mark a document's links get in place of their "](": a character no text holds.
string(ASCII 7 link_mark)
foreach(document IN LISTS documents)
    file(READ "${ROOT}/${document}" text)
    # Semicolons would split the matches into list items and brackets would keep them together: a
    # link's "](" becomes a mark of its own, the other brackets blanks (lengths and lines kept).
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "](" "${link_mark}(" text "${text}")
    string(REPLACE "[" " " text "${text}")
    string(REPLACE "]" " " text "${text}")
    check_words("${document}" "${text}" "${text}")

    get_filename_component(folder "${ROOT}/${document}" DIRECTORY)
    string(REGEX MATCHALL "${link_mark}\\([^)\n]*\\)" links "${text}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^${link_mark}\\(([^)]*)\\)$" "\\1" target "${link}")
        # A link's title ("target "title"") and the anchor in the page it names are not its path.
        string(REGEX REPLACE "[ \t].*$" "" target "${target}")
        string(REGEX REPLACE "#.*$" "" target "${target}")
        if(target STREQUAL "" OR target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
            continue()
        endif()
        check_path("${document}" "${text}" "${target}" "${folder}/${target}")
    endforeach()
endforeach()

if(paths EQUAL 0)
    message(FATAL_ERROR "check_named_paths: no comment or document under ${ROOT} names a folder")
endif()
if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "check_named_paths: comments and documents name folders or files that do not exist:\n  ${shown}")
endif()
message(STATUS "check_named_paths: ${paths} paths in comments and documents, all of them there")
