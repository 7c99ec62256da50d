# The build's patching of JUCE (cmake/juce_patches.cmake) on a small tree: tree/ stands in for JUCE,
# with a file of LF and one of CRLF line endings; patches/ changes each, and patched/ is the tree
# with both applied. stale_patches/ holds a patch written for another version of a file.
#   cmake -DSCRIPT=<juce_patches.cmake> -DWORK_DIR=<scratch folder> -DCASE=copy|refuse -P check_apply.cmake
cmake_minimum_required(VERSION 3.22)
set(fixture "${CMAKE_CURRENT_LIST_DIR}")
set(copy "${WORK_DIR}/copy")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(patch_juce juce_dir patches_dir result_var output_var)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" "-DJUCE_DIR=${juce_dir}" "-DPATCHED_DIR=${copy}"
                "-DPATCHES_DIR=${patches_dir}" -P "${SCRIPT}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    message("${output}")
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect_applied juce_dir patches_dir)
    patch_juce("${juce_dir}" "${patches_dir}" result output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the patches were refused")
    endif()
endfunction()

# Byte for byte: line endings included.
function(expect_same_file expected actual)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}" "${actual}" RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "${actual} differs from ${expected}")
    endif()
endfunction()

function(expect_patched_copy)
    foreach(file CMakeLists.txt modules/lf.txt modules/crlf.txt)
        expect_same_file("${fixture}/patched/${file}" "${copy}/${file}")
    endforeach()
endfunction()

if(CASE STREQUAL "copy")
    # A tree without the patches: a copy of it gets them, and the tree itself is left as it was.
    file(COPY "${fixture}/tree/" DESTINATION "${WORK_DIR}/tree")
    expect_applied("${WORK_DIR}/tree" "${fixture}/patches")
    expect_patched_copy()
    foreach(file CMakeLists.txt modules/lf.txt modules/crlf.txt)
        expect_same_file("${fixture}/tree/${file}" "${WORK_DIR}/tree/${file}")
    endforeach()

    # Nothing changed: the copy stays as it is.
    file(WRITE "${copy}/marker" "")
    expect_applied("${WORK_DIR}/tree" "${fixture}/patches")
    if(NOT EXISTS "${copy}/marker")
        message(FATAL_ERROR "the copy was made again though neither the tree nor the patches changed")
    endif()

    # A patch dropped: the copy is made again, and the file it changed holds the tree's text again
    # with a time newer than the copy's, so that the build compiles it again.
    file(COPY "${fixture}/patches/0001-lf-file.patch" DESTINATION "${WORK_DIR}/fewer_patches")
    file(WRITE "${WORK_DIR}/before_dropping" "")
    expect_applied("${WORK_DIR}/tree" "${WORK_DIR}/fewer_patches")
    if(EXISTS "${copy}/marker")
        message(FATAL_ERROR "the copy was kept though a patch was dropped")
    endif()
    expect_same_file("${fixture}/patched/modules/lf.txt" "${copy}/modules/lf.txt")
    expect_same_file("${fixture}/tree/modules/crlf.txt" "${copy}/modules/crlf.txt")
    if(NOT "${copy}/modules/crlf.txt" IS_NEWER_THAN "${WORK_DIR}/before_dropping")
        message(FATAL_ERROR "the file the dropped patch changed kept its old time: the build would not compile it again")
    endif()

    # A tree that already carries the patches is taken as it is.
    patch_juce("${fixture}/patched" "${fixture}/patches" result output)
    if(NOT result EQUAL 0 OR NOT output MATCHES "0002-crlf-file\\.patch is already in the tree")
        message(FATAL_ERROR "a tree that carries the patches was not taken")
    endif()
    expect_patched_copy()
elseif(CASE STREQUAL "refuse")
    # A patch that neither applies nor is in the tree stops the configure, naming it, and leaves no
    # copy behind; a copy made earlier is not used either.
    expect_applied("${fixture}/tree" "${fixture}/patches")
    patch_juce("${fixture}/tree" "${fixture}/stale_patches" result output)
    if(result EQUAL 0)
        message(FATAL_ERROR "a patch that does not apply was taken")
    endif()
    if(NOT output MATCHES "0002-another-version\\.patch:" OR output MATCHES "0001-lf-file\\.patch:")
        message(FATAL_ERROR "the refusal does not name the one patch that does not apply")
    endif()
    if(EXISTS "${copy}.new")
        message(FATAL_ERROR "a half-patched copy was left behind")
    endif()
    patch_juce("${fixture}/tree" "${fixture}/stale_patches" result output)
    if(result EQUAL 0)
        message(FATAL_ERROR "the earlier copy was taken after a refusal")
    endif()
else()
    message(FATAL_ERROR "check_apply.cmake: CASE is copy or refuse")
endif()
message("check_apply: ${CASE}: as expected")
