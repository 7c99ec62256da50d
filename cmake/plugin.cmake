# The program and its plug-ins. juce_add_plugin makes "Sonvella", a static library holding all of
# the program's code and the JUCE modules (the tests link it too, so nothing is compiled twice with
# other flags), and a thin target around it for each format: "Sonvella_Standalone", the
# executable, and the plug-ins "Sonvella_VST3" (Sonvella.vst3) and "Sonvella_LV2" (Sonvella.lv2),
# each of which adds only JUCE's wrapper of its format.
#
# Hosts store the plug-ins' identities in their sessions, so they never change after a release:
# the manufacturer and plug-in codes; the VST3 class id, which JUCE derives from those two codes
# (component {ABCDEF01-9182FAEB-536E766C-536E7631}: two fixed words, then "Snvl" and "Snv1");
# and the LV2 URI, on the product website's own domain. The URI is the release site's, written
# out: SONVELLA_WEBSITE_URL is a build setting (a development build points it at loopback).
set(SONVELLA_LV2_URI "https://sonvella.app/plugins/sonvella")
# The sanitized builds instrument the program for the test suite only: an instrumented plug-in
# cannot be loaded by the hosts (nor by JUCE's helper that writes the LV2 bundle's description).
if(SONVELLA_SANITIZE)
    set(sonvella_formats Standalone)
else()
    set(sonvella_formats Standalone VST3 LV2)
endif()
juce_add_plugin(Sonvella
    PRODUCT_NAME "Sonvella"
    COMPANY_NAME "Sonvella"
    COMPANY_WEBSITE "https://sonvella.app"
    COMPANY_EMAIL "mailto:support@sonvella.app"
    DESCRIPTION "Real-time music intelligence."
    VERSION "${SONVELLA_VERSION_TEXT}"
    FORMATS ${sonvella_formats}
    PLUGIN_MANUFACTURER_CODE Snvl
    PLUGIN_CODE Snv1
    LV2URI "${SONVELLA_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    # HTTPS requests go through the system's libcurl.
    NEEDS_CURL TRUE
    ICON_BIG "${CMAKE_SOURCE_DIR}/resources/Sonvella.png"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# JUCE describes the LV2 bundle after linking it (manifest.ttl, dsp.ttl, ui.ttl) with a helper that
# loads the plug-in and opens its editor, whose view reads the stored session and would check it
# with the backend: the helper runs with a home folder of its own, empty, so that a build reads no
# user's files and sends no request.
if(TARGET Sonvella_LV2)
    set(sonvella_lv2_helper_home "${CMAKE_BINARY_DIR}/lv2_helper_home")
    file(MAKE_DIRECTORY "${sonvella_lv2_helper_home}")
    set_target_properties(Sonvella_LV2 PROPERTIES RULE_LAUNCH_CUSTOM
        "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=${sonvella_lv2_helper_home}")
endif()

# The program takes MIDI without acting on it, so its VST3 plug-in offers no parameters. JUCE's VST3
# wrapper would otherwise add 2,080 of them to every instance (each of 130 controllers on each of
# 16 MIDI channels, the VST3 way of passing controllers in) and hosts make an automatable control
# of each: in Ardour 7 that came to 7.2 MB of memory per instance (6.3 MB for an empty JUCE plug-in).
# Notes and the other MIDI events still pass through.
if(TARGET Sonvella_VST3)
    target_compile_definitions(Sonvella_VST3 PRIVATE JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
endif()

# Embedded data files; the generated lookup hashes the resource name.
juce_add_binary_data(SonvellaResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        "${CMAKE_SOURCE_DIR}/resources/Sonvella.png"
        "${CMAKE_SOURCE_DIR}/resources/design.json"
        "${CMAKE_SOURCE_DIR}/resources/DSAPub.pem")
# The resource library is linked into the position-independent plug-in code.
set_target_properties(SonvellaResources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# All program sources, with the folders of this platform only (cmake/platform.cmake).
file(GLOB_RECURSE sonvella_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/*.h")
sonvella_platform_sources(sonvella_sources)
# What the stand-alone program does as its executable starts goes into the executable alone: the
# library is also what the plug-ins are made of, and loading a plug-in changes nothing in a host.
set(sonvella_standalone_only_sources ${sonvella_sources})
list(FILTER sonvella_standalone_only_sources INCLUDE REGEX "/standalone_environment\\.cpp$")
list(FILTER sonvella_sources EXCLUDE REGEX "/standalone_environment\\.cpp$")
target_sources(Sonvella PRIVATE ${sonvella_sources})
target_sources(Sonvella_Standalone PRIVATE ${sonvella_standalone_only_sources})
# "update_library_api.h" is the update library's C interface as this platform provides it.
target_include_directories(Sonvella PUBLIC
    "${CMAKE_SOURCE_DIR}/source"
    "${CMAKE_SOURCE_DIR}/source/platform/updates/${SONVELLA_PLATFORM}")

# The build refuses an include against the layer order before compiling anything.
add_custom_target(SonvellaLayerCheck
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/source"
            "-DLAYERS_FILE=${CMAKE_SOURCE_DIR}/cmake/layers.cmake"
            -P "${CMAKE_SOURCE_DIR}/tools/layers/check_layers.cmake"
    COMMENT "Checking includes against cmake/layers.cmake"
    VERBATIM)
add_dependencies(Sonvella SonvellaLayerCheck)

# The program's relocations are resolved at start and then made read-only (full RELRO), as
# Debian's hardening asks of every program.
if(SONVELLA_PLATFORM STREQUAL "linux")
    target_link_options(Sonvella_Standalone PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
    # And so are the plug-ins' shared objects, as hosts load them.
    foreach(format VST3 LV2)
        if(TARGET Sonvella_${format})
            target_link_options(Sonvella_${format} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
        endif()
    endforeach()
endif()

# A plug-in is a guest in a host's process, beside other plug-ins, many built with the same
# framework and the same generated names (BinaryData::getNamedResource, ...). Each plug-in exports
# its format's entry points and nothing else: every name of the program, of JUCE, of the embedded
# data and of the standard library's templates stays inside it, so a host that loads plug-ins
# globally binds none of ours to another's, nor another's to ours (the version scripts
# cmake/exports_<format>.map, and --exclude-libs for whatever static library is linked in).
# Hidden visibility from the start lets the compiler bind the library's own calls directly.
# GCC's GNU-unique symbols (static data of inline functions and templates) would join across
# plug-ins and pin the library in memory; they are plain weak symbols here (clang, which the
# sanitized builds use, makes none and has no such option). Whether the library
# unloads is then the link's decision: it stays loaded (-z nodelete) once a host has loaded it,
# because requests run on threads of their own that outlive the instance that started them, up to
# their deadline (docs/plugins.md).
if(SONVELLA_PLATFORM STREQUAL "linux")
    set_target_properties(Sonvella SonvellaResources PROPERTIES
        CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set(no_gnu_unique "$<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-gnu-unique>")
    target_compile_options(Sonvella PRIVATE ${no_gnu_unique})
    target_compile_options(SonvellaResources PRIVATE ${no_gnu_unique})
    foreach(format VST3 LV2)
        if(TARGET Sonvella_${format})
            string(TOLOWER "${format}" format_name)
            set_target_properties(Sonvella_${format} PROPERTIES
                CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/exports_${format_name}.map")
            target_compile_options(Sonvella_${format} PRIVATE ${no_gnu_unique})
            target_link_options(Sonvella_${format} PRIVATE
                "LINKER:--version-script=${CMAKE_SOURCE_DIR}/cmake/exports_${format_name}.map"
                "LINKER:--exclude-libs,ALL"
                "LINKER:-z,nodelete")
        endif()
    endforeach()
endif()

if(TARGET SonvellaUpdateLibrary)
    target_link_libraries(Sonvella PRIVATE SonvellaUpdateLibrary)
    # The program loads the DLL from its own folder.
    add_custom_command(TARGET Sonvella_Standalone POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                "$<TARGET_FILE:SonvellaUpdateLibrary>" "$<TARGET_FILE_DIR:Sonvella_Standalone>"
        VERBATIM)
endif()

# JUCE settings shared with every plug-in target of the project.
add_library(SonvellaJuceOptions INTERFACE)
target_compile_definitions(SonvellaJuceOptions INTERFACE
    # No embedded browser, and none of the codecs Debian's tree would need extra system libraries for.
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # Loading a plug-in leaves the host's limit of open files alone; the stand-alone program raises
    # its own as it starts (source/shell/linux/standalone_environment.cpp).
    JUCE_RAISE_MAX_FILE_HANDLES_AT_STARTUP=0)
# On Linux the audio settings offer JACK beside ALSA (also PipeWire's JACK server). JUCE loads
# libjack with dlopen when the JACK device type is first scanned, so the program starts and runs
# without it; only the build needs its headers (libjack-jackd2-dev).
if(SONVELLA_PLATFORM STREQUAL "linux")
    target_compile_definitions(SonvellaJuceOptions INTERFACE JUCE_JACK=1)
endif()
target_link_libraries(SonvellaJuceOptions INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    SonvellaSanitizers)

# The compiled-in addresses and version live in a generated header, so changing one
# recompiles only the files that read it.
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/sonvella_build_settings.h" @ONLY)
target_include_directories(Sonvella PUBLIC "${CMAKE_BINARY_DIR}/generated")

# Readers of outside input: nlohmann's JSON parser checks JSON text strictly (and without
# recursion) before juce::JSON reads it, utfcpp checks UTF-8, and on Linux expat reads the
# update library's appcast. Debian packages, installed by tools/setup.sh.
find_package(nlohmann_json 3.10 REQUIRED)
find_package(utf8cpp REQUIRED)
target_link_libraries(Sonvella PRIVATE nlohmann_json::nlohmann_json utf8cpp)
if(SONVELLA_PLATFORM STREQUAL "linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(expat REQUIRED IMPORTED_TARGET expat)
    target_link_libraries(Sonvella PRIVATE PkgConfig::expat)
    # The screen-reader bridge speaks AT-SPI 2 over D-Bus with libdbus; AT-SPI's role, state and
    # interface numbers come from libatspi's constants header, which needs nothing else.
    pkg_check_modules(dbus REQUIRED IMPORTED_TARGET dbus-1)
    find_path(SONVELLA_ATSPI_INCLUDE_DIR atspi/atspi-constants.h PATH_SUFFIXES at-spi-2.0 REQUIRED)
    target_link_libraries(Sonvella PUBLIC PkgConfig::dbus)
    target_include_directories(Sonvella PUBLIC "${SONVELLA_ATSPI_INCLUDE_DIR}")
endif()

# The JUCE modules are compiled into this library alone. Other targets that link it see the
# modules' headers and settings through sonvella_use_juce_headers, never their sources again.
target_link_libraries(Sonvella
    PRIVATE
        SonvellaResources
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_basics
    PUBLIC
        SonvellaJuceOptions)

# Gives a target that links Sonvella the include folders and definitions the modules need.
function(sonvella_use_juce_headers target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Sonvella,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Sonvella,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Sonvella)
    # The system's libpng and libjpeg, which JUCE's image codecs call in Debian's tree on Linux.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()
