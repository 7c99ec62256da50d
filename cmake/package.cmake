# The Debian package of what cmake/install.cmake lays out, made by CPack ("cpack -G DEB" in a
# production build folder; tools/package.sh does it all).
if(NOT SONVELLA_PLATFORM STREQUAL "linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${SONVELLA_COMMAND}")
set(CPACK_PACKAGE_VERSION "${SONVELLA_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Sonvella")
set(CPACK_PACKAGE_CONTACT "${SONVELLA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# CPack's own name for the file, <name>_<version>_<architecture>.deb, worked out here as well so
# the tests know where to find it.
find_program(SONVELLA_DPKG dpkg)
if(SONVELLA_DPKG)
    execute_process(COMMAND "${SONVELLA_DPKG}" --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(SONVELLA_DEB_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}.deb")

set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SONVELLA_WEBSITE_URL}")
# The synopsis, then the long description (CPack indents it as the control file wants).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "real-time music intelligence
Sonvella is a desktop music application that runs as a stand-alone audio
program: it opens the audio and MIDI devices, passes the audio input through to
the output and shows a main view with a transport bar, a MIDI analysis view, a
mixer, an arranger and a recordings view.
.
Sonvella is in early access: signing in needs an invited e-mail address, with a
one-time code or with Google sign-in in the browser. sonvella:// links open the
program.
.
The same program comes as a VST3 and an LV2 plug-in for audio workstations,
installed where they look for plug-ins.")

# Libraries the program links are found by dpkg-shlibdeps. Beside them: xdg-open hands pages and
# links to the desktop, the design's typeface, and the X11 libraries JUCE loads at run time
# (dlopen, out of dpkg-shlibdeps' sight): X11 and Xext to open a window at all, the others for
# cursors, screens and their sizes when present.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, fonts-inter, libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
# The audio settings offer JACK when a JACK library is installed (JUCE loads it at run time):
# jackd2's, or PipeWire's in its place.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")

# cpack refuses a build whose compiled-in addresses are not the https ones of a release.
set(CPACK_SONVELLA_API_BASE_URL "${SONVELLA_API_BASE_URL}")
set(CPACK_SONVELLA_WEBSITE_URL "${SONVELLA_WEBSITE_URL}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/package_check.cmake")

include(CPack)
