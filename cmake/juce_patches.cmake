# This project's changes to JUCE (tools/juce_patches) applied by the build itself, on any platform
# and to any JUCE tree: sonvella_patch_juce makes a patched copy of the tree with `git apply`, in
# name order, and stops the configure, naming them, when patches neither apply nor are already in
# the tree. The copy is made again only when the patches or the tree change (a stamp of their
# hashes), and files a patch touched, or touched before, get a new time so that the build compiles
# again what they change. Also a script, which the tests run on a small tree:
#   cmake -DJUCE_DIR=<tree> -DPATCHED_DIR=<copy> -DPATCHES_DIR=<folder of *.patch> -P juce_patches.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.22)
endif()

# The files of a tree, relative to it, in a stable order.
function(sonvella_juce_tree_files tree out_var)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
    list(SORT files)
    set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# Runs git on a folder as on plain files, whatever repository holds it and however git is set up
# on this machine: no line-ending conversion, no attributes, no configured whitespace leniency.
function(sonvella_juce_git folder result_var output_var)
    get_filename_component(parent "${folder}" DIRECTORY)
    file(WRITE "${parent}/.sonvella-no-attributes" "")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env --unset=GIT_DIR --unset=GIT_WORK_TREE --unset=GIT_INDEX_FILE
                "GIT_CEILING_DIRECTORIES=${parent}" GIT_ATTR_NOSYSTEM=1
                "${SONVELLA_GIT_EXECUTABLE}" -c core.autocrlf=false -c core.safecrlf=false
                "-c" "core.attributesFile=${parent}/.sonvella-no-attributes"
                -c apply.whitespace=nowarn -c apply.ignoreWhitespace=no ${ARGN}
        WORKING_DIRECTORY "${folder}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# sonvella_patch_juce(<juce tree> <patched copy> <patches folder>)
function(sonvella_patch_juce juce_dir patched_dir patches_dir)
    if(NOT EXISTS "${juce_dir}/CMakeLists.txt")
        message(FATAL_ERROR "Not a JUCE tree (no CMakeLists.txt): ${juce_dir}")
    endif()
    file(GLOB patches LIST_DIRECTORIES false "${patches_dir}/*.patch")
    list(SORT patches)
    # Build folders of one checkout may configure at once and share the copy.
    get_filename_component(patched_parent "${patched_dir}" DIRECTORY)
    file(MAKE_DIRECTORY "${patched_parent}")
    file(LOCK "${patched_dir}.lock" GUARD FUNCTION TIMEOUT 900)

    # What the copy is made of: the tree (its files and their times) and each patch's name and text.
    sonvella_juce_tree_files("${juce_dir}" tree_files)
    set(inputs "${juce_dir}\n")
    foreach(file IN LISTS tree_files)
        file(TIMESTAMP "${juce_dir}/${file}" time "%s" UTC)
        string(APPEND inputs "${file} ${time}\n")
    endforeach()
    foreach(patch IN LISTS patches)
        get_filename_component(name "${patch}" NAME)
        file(SHA256 "${patch}" hash)
        string(APPEND inputs "${name} ${hash}\n")
    endforeach()
    string(SHA256 wanted "${inputs}")
    set(stamp "${patched_dir}/.sonvella-patches")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" made)
        if(made STREQUAL wanted)
            return()
        endif()
    endif()

    find_program(SONVELLA_GIT_EXECUTABLE git)
    if(NOT SONVELLA_GIT_EXECUTABLE)
        message(FATAL_ERROR "git applies this project's patches to JUCE (tools/juce_patches): install git")
    endif()

    # The new copy is made beside the old one and takes its place only once every patch is in it.
    set(work "${patched_dir}.new")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    file(COPY "${juce_dir}/" DESTINATION "${work}")

    set(touched "")
    set(missing "")
    foreach(patch IN LISTS patches)
        get_filename_component(name "${patch}" NAME)
        sonvella_juce_git("${work}" result output apply --check "${patch}")
        if(result EQUAL 0)
            sonvella_juce_git("${work}" result output apply "${patch}")
        endif()
        if(result EQUAL 0)
            message(STATUS "JUCE: applied ${name}")
            sonvella_juce_git("${work}" result files apply --numstat "${patch}")
            string(REGEX MATCHALL "[^\n]+" lines "${files}")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE "^[-0-9]+\t[-0-9]+\t" "" file "${line}")
                list(APPEND touched "${file}")
            endforeach()
            continue()
        endif()
        sonvella_juce_git("${work}" reverse_result reverse_output apply --reverse --check "${patch}")
        if(reverse_result EQUAL 0)
            message(STATUS "JUCE: ${name} is already in the tree")
        else()
            string(STRIP "${output}" output)
            string(REPLACE "\n" "\n      " output "${output}")
            list(APPEND missing "  ${name}:\n      ${output}")
        endif()
    endforeach()
    if(missing)
        file(REMOVE_RECURSE "${work}")
        list(JOIN missing "\n" missing)
        message(FATAL_ERROR "These changes to JUCE (${patches_dir}) neither apply to nor are already in "
                            "${juce_dir}:\n${missing}\nThe build needs every one of them: give it the JUCE "
                            "version they are written for, with the line endings it is released with.")
    endif()

    # Files that a patch changed in the old copy and no longer does hold their old text again: they
    # get a new time, as the files patched now have. Without the old copy's list every file does.
    list(REMOVE_DUPLICATES touched)
    set(list_file "${patched_dir}/.sonvella-patched-files")
    if(EXISTS "${list_file}")
        file(STRINGS "${list_file}" previously)
        set(stale "")
        foreach(file IN LISTS previously)
            if(NOT file IN_LIST touched AND EXISTS "${work}/${file}")
                list(APPEND stale "${work}/${file}")
            endif()
        endforeach()
    else()
        list(TRANSFORM tree_files PREPEND "${work}/" OUTPUT_VARIABLE stale)
    endif()
    if(stale)
        file(TOUCH_NOCREATE ${stale})
    endif()
    list(JOIN touched "\n" touched)
    file(WRITE "${work}/.sonvella-patched-files" "${touched}\n")
    file(WRITE "${work}/.sonvella-patches" "${wanted}")

    file(REMOVE_RECURSE "${patched_dir}")
    file(RENAME "${work}" "${patched_dir}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(required JUCE_DIR PATCHED_DIR PATCHES_DIR)
        if(NOT DEFINED ${required})
            message(FATAL_ERROR "juce_patches.cmake needs -D${required}=...")
        endif()
    endforeach()
    sonvella_patch_juce("${JUCE_DIR}" "${PATCHED_DIR}" "${PATCHES_DIR}")
endif()
