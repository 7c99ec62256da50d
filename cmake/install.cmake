# What "cmake --install" lays out on Linux, under any prefix: the program as bin/sonvella, its
# desktop entry, the application image as hicolor icons, AppStream metadata, a manual page and
# the package's documentation files. The desktop files are made at build time by
# SonvellaDesktopFiles, part of the default build.
if(NOT SONVELLA_PLATFORM STREQUAL "linux")
    return()
endif()

include(GNUInstallDirs)

# The reverse-DNS id of the product's website names the desktop entry, the icons and the metadata.
set(SONVELLA_APP_ID "app.sonvella.Sonvella")
set(SONVELLA_COMMAND "sonvella")
set(SONVELLA_TAG_LINE "Real-time music intelligence.")
# Who answers for the package (its Maintainer field and changelog).
set(SONVELLA_MAINTAINER "Sonvella <support@sonvella.app>")
# AppStream wants a summary without the closing full stop.
string(REGEX REPLACE "\\.$" "" SONVELLA_SUMMARY "${SONVELLA_TAG_LINE}")
# JUCE gives every window the X class of the application's name, the product name: the launcher
# matches the running window to its entry by it.
set(SONVELLA_WINDOW_CLASS "Sonvella")
# The screenshots of docs/resources.md, as the website publishes them.
set(SONVELLA_SCREENSHOTS_URL "${SONVELLA_WEBSITE_URL}/screenshots")

set(desktop_dir "${CMAKE_BINARY_DIR}/desktop")
set(packaging_dir "${CMAKE_SOURCE_DIR}/packaging/linux")

configure_file("${packaging_dir}/app.sonvella.Sonvella.desktop.in"
               "${desktop_dir}/${SONVELLA_APP_ID}.desktop" @ONLY)
configure_file("${packaging_dir}/app.sonvella.Sonvella.metainfo.xml.in"
               "${desktop_dir}/${SONVELLA_APP_ID}.metainfo.xml" @ONLY)

# The manual page and the changelog carry the date of the newest release in the metadata.
file(READ "${packaging_dir}/app.sonvella.Sonvella.metainfo.xml.in" metainfo_text)
if(NOT metainfo_text MATCHES "<release version=\"([^\"]+)\" date=\"([0-9-]+)\"")
    message(FATAL_ERROR "packaging/linux/app.sonvella.Sonvella.metainfo.xml.in names no release")
endif()
set(SONVELLA_RELEASE_VERSION "${CMAKE_MATCH_1}")
set(SONVELLA_RELEASE_DATE "${CMAKE_MATCH_2}")
if(NOT SONVELLA_RELEASE_VERSION STREQUAL SONVELLA_VERSION_TEXT)
    message(WARNING "The newest release in the AppStream metadata is ${SONVELLA_RELEASE_VERSION}, "
                    "the program is ${SONVELLA_VERSION_TEXT}: add its release entry")
endif()
# The changelog's date in the form Debian's changelogs use (RFC 5322, with the weekday).
execute_process(COMMAND date -u -R -d "${SONVELLA_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE SONVELLA_RELEASE_DATE_RFC5322 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file("${packaging_dir}/sonvella.1.in" "${desktop_dir}/sonvella.1" @ONLY)
configure_file("${packaging_dir}/changelog.in" "${desktop_dir}/changelog" @ONLY)

# The icons are scaled from the 1024-pixel application image by ImageMagick, without the time
# stamps it would write, so the same bytes come out of every build.
find_program(SONVELLA_IMAGEMAGICK_CONVERT convert REQUIRED)
set(icon_sizes 16 32 48 64 128 256 512)
set(desktop_outputs)
foreach(size IN LISTS icon_sizes)
    set(icon "${desktop_dir}/icons/hicolor/${size}x${size}/apps/${SONVELLA_APP_ID}.png")
    get_filename_component(icon_dir "${icon}" DIRECTORY)
    add_custom_command(OUTPUT "${icon}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_dir}"
        COMMAND "${SONVELLA_IMAGEMAGICK_CONVERT}" "${CMAKE_SOURCE_DIR}/resources/Sonvella.png"
                -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time "PNG32:${icon}"
        DEPENDS "${CMAKE_SOURCE_DIR}/resources/Sonvella.png"
        COMMENT "Scaling the application image to ${size} pixels"
        VERBATIM)
    list(APPEND desktop_outputs "${icon}")
endforeach()

# Debian keeps manual pages and changelogs compressed, without the name and time gzip would store.
foreach(page sonvella.1 changelog)
    add_custom_command(OUTPUT "${desktop_dir}/${page}.gz"
        COMMAND gzip -9 -n -k -f "${desktop_dir}/${page}"
        DEPENDS "${desktop_dir}/${page}"
        VERBATIM)
    list(APPEND desktop_outputs "${desktop_dir}/${page}.gz")
endforeach()

add_custom_target(SonvellaDesktopFiles ALL DEPENDS ${desktop_outputs})

install(PROGRAMS "$<TARGET_FILE:Sonvella_Standalone>"
        DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME "${SONVELLA_COMMAND}")
# "--strip" strips installed targets only; the renamed program is a plain file to CMake. Stripped
# as Debian's packaging tools do it: the compiler's notes go too.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${SONVELLA_COMMAND}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
# The plug-ins, as bundles in the folders where hosts look for them: lib/vst3/Sonvella.vst3 and
# lib/lv2/Sonvella.lv2 (on Debian /usr/lib/vst3 and /usr/lib/lv2, outside the multiarch folders, as
# the hosts' search paths have them). Every file of a bundle is data to the host that loads it:
# none is executable, as Debian wants of shared objects.
set(SONVELLA_VST3_DIR "lib/vst3")
set(SONVELLA_LV2_DIR "lib/lv2")
set(sonvella_plugin_bundles)
foreach(format VST3 LV2)
    if(TARGET Sonvella_${format})
        get_target_property(bundle Sonvella_${format} JUCE_PLUGIN_ARTEFACT_FILE)
        install(DIRECTORY "${bundle}" DESTINATION "${SONVELLA_${format}_DIR}"
                FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
# Their shared objects are stripped as the program is.
if(TARGET Sonvella_VST3 AND TARGET Sonvella_LV2)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(object \"${SONVELLA_VST3_DIR}/Sonvella.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux/Sonvella.so\"
                           \"${SONVELLA_LV2_DIR}/Sonvella.lv2/libSonvella.so\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${object}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endif()

install(FILES "${desktop_dir}/${SONVELLA_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(DIRECTORY "${desktop_dir}/icons/" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons")
install(FILES "${desktop_dir}/${SONVELLA_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(FILES "${desktop_dir}/sonvella.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${packaging_dir}/copyright" "${desktop_dir}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${SONVELLA_COMMAND}")
