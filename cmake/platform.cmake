# Platform code lives in folders named after the platform (source/*/linux, source/*/windows, and
# the same under tests/): the one rule that picks it. sonvella_platform_sources drops the folders
# of the other platforms from a list of files.
if(WIN32)
    set(SONVELLA_PLATFORM windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(SONVELLA_PLATFORM linux)
else()
    message(FATAL_ERROR "Sonvella builds for Linux and Windows only")
endif()

set(SONVELLA_PLATFORM_FOLDERS linux windows)

function(sonvella_platform_sources list_var)
    set(files ${${list_var}})
    foreach(folder IN LISTS SONVELLA_PLATFORM_FOLDERS)
        if(NOT folder STREQUAL SONVELLA_PLATFORM)
            list(FILTER files EXCLUDE REGEX "/${folder}/")
        endif()
    endforeach()
    set(${list_var} ${files} PARENT_SCOPE)
endfunction()

# On Windows the updater drives the installed update library (WinSparkle): its header, import
# library and DLL come from the release folder named here, and the DLL is copied next to the program.
if(WIN32)
    set(SONVELLA_UPDATE_LIBRARY_DIR "" CACHE PATH
        "The update library's release folder (include/winsparkle.h, x64/Release/WinSparkle.lib and .dll)")
    find_path(SONVELLA_UPDATE_LIBRARY_INCLUDE_DIR winsparkle.h
        HINTS "${SONVELLA_UPDATE_LIBRARY_DIR}" PATH_SUFFIXES include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(SONVELLA_UPDATE_LIBRARY_IMPLIB WinSparkle
        HINTS "${SONVELLA_UPDATE_LIBRARY_DIR}" PATH_SUFFIXES x64/Release lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_file(SONVELLA_UPDATE_LIBRARY_DLL WinSparkle.dll
        HINTS "${SONVELLA_UPDATE_LIBRARY_DIR}" PATH_SUFFIXES x64/Release bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT SONVELLA_UPDATE_LIBRARY_INCLUDE_DIR OR NOT SONVELLA_UPDATE_LIBRARY_IMPLIB OR NOT SONVELLA_UPDATE_LIBRARY_DLL)
        message(FATAL_ERROR "Set SONVELLA_UPDATE_LIBRARY_DIR to the update library's release folder "
                            "(include/winsparkle.h, x64/Release/WinSparkle.lib and WinSparkle.dll)")
    endif()

    add_library(SonvellaUpdateLibrary SHARED IMPORTED)
    set_target_properties(SonvellaUpdateLibrary PROPERTIES
        IMPORTED_LOCATION "${SONVELLA_UPDATE_LIBRARY_DLL}"
        IMPORTED_IMPLIB "${SONVELLA_UPDATE_LIBRARY_IMPLIB}"
        INTERFACE_INCLUDE_DIRECTORIES "${SONVELLA_UPDATE_LIBRARY_INCLUDE_DIR}")
endif()
