# The tests: the layer check, the Windows registry writer under Wine, the GoogleTest suites (every
# test case runs in a process of its own through gtest_discover_tests, so a test may set HOME or
# start the process-wide log without touching its neighbours), the end-to-end runs and the
# development backend against hostile requests.
include(CTest)

if(NOT BUILD_TESTING)
    return()
endif()

# A test needs the program it runs, and names the other targets it needs built (the programs,
# plug-ins and libraries it starts or is handed) as labels "needs:<target>"; tools/test_targets.py
# reads both, so a run of some tests builds only what those need (tools/quick_test.sh), and the
# test command builds what the tests it runs need.
function(sonvella_test_needs test)
    foreach(target IN LISTS ARGN)
        set_property(TEST "${test}" APPEND PROPERTY LABELS "needs:${target}")
    endforeach()
endfunction()

# The file of each program, plug-in and library of the build, written once every target is made:
# the check below fails where a test runs or is handed one of them without naming it.
function(sonvella_write_target_files)
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    set(lines "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            string(APPEND lines "${target}=$<TARGET_FILE:${target}>\n")
        endif()
    endforeach()
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/target_files.txt" CONTENT "${lines}")
endfunction()
cmake_language(DEFER CALL sonvella_write_target_files)

# The layer check refuses a wrong include: it runs on a copy of the table's folders where the
# lowest layer includes the top one, and must fail.
add_test(NAME layers.refuse_upward_include
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/tests/layers/upward_include"
            "-DLAYERS_FILE=${CMAKE_SOURCE_DIR}/cmake/layers.cmake"
            -P "${CMAKE_SOURCE_DIR}/tools/layers/check_layers.cmake")
set_tests_properties(layers.refuse_upward_include PROPERTIES
    PASS_REGULAR_EXPRESSION "base/log\\.h: #include \"shell/editor\\.h\"")
add_test(NAME layers.program_sources
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/source"
            "-DLAYERS_FILE=${CMAKE_SOURCE_DIR}/cmake/layers.cmake"
            -P "${CMAKE_SOURCE_DIR}/tools/layers/check_layers.cmake")

# The design format's document names every key and keyword the view reads from a design; the
# check refuses a document that leaves one out.
add_test(NAME docs.design_format_names_every_key
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/source/view"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/docs/design-format.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_design_format.cmake")
add_test(NAME docs.refuse_unnamed_key
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/tests/docs/unnamed_key"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/tests/docs/unnamed_key/format.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_design_format.cmake")
set_tests_properties(docs.refuse_unnamed_key PROPERTIES
    PASS_REGULAR_EXPRESSION "view/keys\\.h: design_key::glow \"glow\"")

# The document of the changes to JUCE describes every file of tools/juce_patches and no other
# patch; the check refuses a patch added without its entry, a file not named and an entry of a
# patch that is not there.
add_test(NAME docs.juce_patches_described
    COMMAND "${CMAKE_COMMAND}" "-DPATCHES_DIR=${CMAKE_SOURCE_DIR}/tools/juce_patches"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/docs/juce-patches.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_juce_patches.cmake")
add_test(NAME docs.refuse_undescribed_patch
    COMMAND "${CMAKE_COMMAND}" "-DPATCHES_DIR=${CMAKE_SOURCE_DIR}/tests/docs/fixtures/juce_patches/patches"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/tests/docs/fixtures/juce_patches/juce-patches.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_juce_patches.cmake")
set_tests_properties(docs.refuse_undescribed_patch PROPERTIES PASS_REGULAR_EXPRESSION
    ":\n\n    0002-added-without-entry\\.patch: no section [^\n]*\n    NOTES\\.md: not named\n    0003-gone\\.patch: its section has no \"Why:\" line\n    0003-gone\\.patch: named, but not in the folder\n\n")

# The packages the building document lists are exactly those tools/setup.sh installs, list by
# list; the check refuses a package listed but not installed, one installed but not listed and a
# list the script does not have.
add_test(NAME docs.packages_listed
    COMMAND "${CMAKE_COMMAND}" "-DSETUP_SCRIPT=${CMAKE_SOURCE_DIR}/tools/setup.sh"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/docs/building.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_packages.cmake")
add_test(NAME docs.refuse_unlisted_package
    COMMAND "${CMAKE_COMMAND}" "-DSETUP_SCRIPT=${CMAKE_SOURCE_DIR}/tests/docs/fixtures/packages/setup.sh"
            "-DDOCUMENT=${CMAKE_SOURCE_DIR}/tests/docs/fixtures/packages/packages.md"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_packages.cmake")
set_tests_properties(docs.refuse_unlisted_package PROPERTIES PASS_REGULAR_EXPRESSION
    ":\n\n    run_packages: ccache is listed but not installed\n    test_packages: xdotool is installed but not listed\n    other_packages: listed, but [^\n]* has no such list\n\n")

# Comments and documents name folders and files that exist; the check refuses a fixture's
# comments that name a folder and a tool that are gone and its guide's path and link to files that
# are not there, and passes over patterns, addresses and quoted text.
add_test(NAME docs.named_paths_exist
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}" "-DLAYERS_FILE=${CMAKE_SOURCE_DIR}/cmake/layers.cmake"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_named_paths.cmake")
add_test(NAME docs.refuse_missing_path
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}/tests/docs/fixtures/named_paths"
            "-DLAYERS_FILE=${CMAKE_SOURCE_DIR}/cmake/layers.cmake"
            -P "${CMAKE_SOURCE_DIR}/tools/docs/check_named_paths.cmake")
set_tests_properties(docs.refuse_missing_path PROPERTIES PASS_REGULAR_EXPRESSION
    ":\n\n    cmake/rules\\.cmake:1: tools/gone\\.sh\n    source/platform/browser/launch\\.h:1: platform/linux\n    docs/guide\\.md:7: source/platform/browser/open\\.h\n    docs/guide\\.md:7: setup\\.md\n\n")

# A row of the view state machine's transition table that leaves out a state does not compile.
if(NOT MSVC)
    add_test(NAME flow.transition_table_refuses_short_row
        COMMAND "${CMAKE_CXX_COMPILER}" -std=c++17 -fsyntax-only -x c++ "-I${CMAKE_SOURCE_DIR}/source"
                "${CMAKE_SOURCE_DIR}/tests/flow/view_states/short_row/short_row.h")
    set_tests_properties(flow.transition_table_refuses_short_row PROPERTIES
        PASS_REGULAR_EXPRESSION "a trigger's row names the next state for each current state")
endif()

# The build patches a copy of any JUCE tree it is given, byte for byte, or stops naming the patches
# that do not apply (cmake/juce_patches.cmake), shown on a small tree.
foreach(juce_patches_case copy refuse)
    add_test(NAME juce_patches.${juce_patches_case}
        COMMAND "${CMAKE_COMMAND}" "-DSCRIPT=${CMAKE_SOURCE_DIR}/cmake/juce_patches.cmake"
                "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/juce_patches_${juce_patches_case}"
                -DCASE=${juce_patches_case}
                -P "${CMAKE_SOURCE_DIR}/tests/tools/juce_patches/apply/check_apply.cmake")
endforeach()

# The Windows registry writer, built with MinGW and run under Wine: JUCE refuses MinGW, but this
# layer needs no JUCE, so its Win32 calls are exercised for real on this machine.
add_test(NAME platform.url_scheme_registry_under_wine
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/url_scheme_registry_wine"
            -P "${CMAKE_SOURCE_DIR}/tests/platform/url_scheme/windows/under_wine/run_under_wine.cmake")
set_tests_properties(platform.url_scheme_registry_under_wine PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIPPED:" TIMEOUT 300)

# The suite's libraries: GoogleTest, and for the HTTPS test server Debian's cpp-httplib built with
# OpenSSL (its pkg-config flags carry CPPHTTPLIB_OPENSSL_SUPPORT and the other options the library
# was built with) and OpenSSL for the self-signed certificate the tests make. tools/setup.sh
# installs them on Linux, where they are required; elsewhere the suite is left out without them.
find_package(GTest QUIET)
find_package(OpenSSL QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::cpp_httplib)
    pkg_check_modules(cpp_httplib QUIET IMPORTED_TARGET cpp-httplib)
endif()
if(NOT GTest_FOUND OR NOT OpenSSL_FOUND OR NOT TARGET PkgConfig::cpp_httplib)
    if(NOT WIN32)
        message(FATAL_ERROR "The tests need GoogleTest, OpenSSL and cpp-httplib: run tools/setup.sh")
    endif()
    message(STATUS "Sonvella: GoogleTest, OpenSSL or cpp-httplib not found; the test suite is left out")
    return()
endif()

file(GLOB_RECURSE sonvella_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/*.cpp")
# Benchmarks have their own program, the Windows program run under Wine is built by its own test,
# and each fuzz harness is a program of its own (cmake/fuzz.cmake).
# The audio tests' JACK client and callback watch and the hosts' plug-in host are programs of their
# own (below).
list(FILTER sonvella_test_sources EXCLUDE REGEX "/tests/(bench|fuzz|audio|hosts|platform/url_scheme/windows/under_wine)/")
sonvella_platform_sources(sonvella_test_sources)

add_executable(SonvellaTests ${sonvella_test_sources})
target_include_directories(SonvellaTests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_compile_definitions(SonvellaTests PRIVATE SONVELLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
sonvella_use_juce_headers(SonvellaTests)
target_link_libraries(SonvellaTests PRIVATE GTest::gtest GTest::gmock)

target_link_libraries(SonvellaTests PRIVATE PkgConfig::cpp_httplib OpenSSL::SSL OpenSSL::Crypto)

include(GoogleTest)
# The keyboard and screen-reader suites give a real window the X input focus, and the queued
# events suite moves and clicks the real pointer; focus and pointer belong to the whole display:
# these suites run alone, so no other test's window can take the focus or the click from them.
set(sonvella_focus_suites "ACCESSIBILITY.*:KEYBOARD.*:QUEUED_X_EVENTS.*")
gtest_discover_tests(SonvellaTests
    TEST_FILTER "-${sonvella_focus_suites}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
gtest_discover_tests(SonvellaTests
    TEST_FILTER "${sonvella_focus_suites}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# End-to-end runs of the real program in an X display (the test command provides Xvfb), with the
# development backend where it is built.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(sonvella_e2e_targets Sonvella_Standalone)
if(TARGET SonvellaDevBackend)
    list(APPEND sonvella_e2e_targets SonvellaDevBackend)
endif()
file(GLOB sonvella_e2e_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py")
foreach(e2e_test IN LISTS sonvella_e2e_tests)
    get_filename_component(e2e_name "${e2e_test}" NAME_WE)
    add_test(NAME "e2e.${e2e_name}"
        COMMAND "${Python3_EXECUTABLE}" -m unittest -v "${e2e_name}"
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/e2e")
    set_tests_properties("e2e.${e2e_name}" PROPERTIES
        ENVIRONMENT "SONVELLA_APP=$<TARGET_FILE:Sonvella_Standalone>;SONVELLA_DEV_BACKEND=$<$<TARGET_EXISTS:SonvellaDevBackend>:$<TARGET_FILE:SonvellaDevBackend>>;SONVELLA_API_BASE_URL=${SONVELLA_API_BASE_URL};SONVELLA_WEBSITE_URL=${SONVELLA_WEBSITE_URL};PYTHONDONTWRITEBYTECODE=1"
        TIMEOUT 600
        # One mouse and one screen: the end-to-end runs never overlap.
        RUN_SERIAL TRUE)
    sonvella_test_needs("e2e.${e2e_name}" ${sonvella_e2e_targets})
endforeach()
# The window, keyboard, menu-bar and resize runs once more under a real window manager (openbox,
# in a desktop session of its own), which frames, places and focuses the window.
add_test(NAME e2e.under_window_manager
    COMMAND "${Python3_EXECUTABLE}" desktops.py run openbox --
            "${Python3_EXECUTABLE}" -m unittest -v test_smoke test_keyboard test_desktop.MENU_BAR_TEST test_navigation
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/e2e")
set_tests_properties(e2e.under_window_manager PROPERTIES
    ENVIRONMENT "SONVELLA_APP=$<TARGET_FILE:Sonvella_Standalone>;SONVELLA_DEV_BACKEND=$<$<TARGET_EXISTS:SonvellaDevBackend>:$<TARGET_FILE:SonvellaDevBackend>>;SONVELLA_API_BASE_URL=${SONVELLA_API_BASE_URL};SONVELLA_WEBSITE_URL=${SONVELLA_WEBSITE_URL};PYTHONDONTWRITEBYTECODE=1"
    SKIP_REGULAR_EXPRESSION "SKIPPED:"
    TIMEOUT 900
    RUN_SERIAL TRUE)
sonvella_test_needs(e2e.under_window_manager ${sonvella_e2e_targets})

# The real program on a real JACK server (jackd with its dummy driver, private to the test): a JACK
# client of the tests plays a known signal through it and checks what comes back, sample for
# sample, while a library preloaded into the program counts allocations and lock calls made inside
# its processBlock. Skipped, saying why, where jackd is missing or cannot start.
if(SONVELLA_PLATFORM STREQUAL "linux")
    pkg_check_modules(jack REQUIRED IMPORTED_TARGET jack)
    add_executable(SonvellaJackProbe "${CMAKE_SOURCE_DIR}/tests/audio/jack_probe.cpp")
    target_link_libraries(SonvellaJackProbe PRIVATE PkgConfig::jack)
    add_library(SonvellaAudioCallbackWatch MODULE "${CMAKE_SOURCE_DIR}/tests/audio/audio_callback_watch.cpp")
    target_link_libraries(SonvellaAudioCallbackWatch PRIVATE ${CMAKE_DL_LIBS})

    # The same check once more through PipeWire's JACK library (pw-jack), on a private PipeWire with
    # WirePlumber and a duplex null device that loops back anything linked to it.
    foreach(jack_server IN ITEMS jack pipewire)
        add_test(NAME audio.${jack_server}_passthrough
            COMMAND "${Python3_EXECUTABLE}" -m unittest -v test_${jack_server}_passthrough
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/audio")
        set_tests_properties(audio.${jack_server}_passthrough PROPERTIES
            ENVIRONMENT "SONVELLA_APP=$<TARGET_FILE:Sonvella_Standalone>;SONVELLA_JACK_PROBE=$<TARGET_FILE:SonvellaJackProbe>;SONVELLA_AUDIO_WATCH=$<TARGET_FILE:SonvellaAudioCallbackWatch>;PYTHONDONTWRITEBYTECODE=1"
            SKIP_REGULAR_EXPRESSION "SKIPPED:"
            TIMEOUT 300)
        sonvella_test_needs(audio.${jack_server}_passthrough
            Sonvella_Standalone SonvellaJackProbe SonvellaAudioCallbackWatch)
    endforeach()
endif()

# The plug-ins in real hosts (tests/hosts): lilv's lv2apply runs the LV2 over a sound file of the
# tests' known signal, written and read back by a tool of the tests; jalv runs it on a private JACK
# server with the tests' JACK client and the callback watch, and jalv.gtk3 shows its editor; Ardour
# 7's headless tools run both plug-ins in a session. A host that is not installed or cannot run
# here is skipped, saying why. The sanitized builds make no plug-ins (cmake/plugin.cmake).
if(TARGET Sonvella_LV2 AND TARGET SonvellaJackProbe)
    pkg_check_modules(sndfile REQUIRED IMPORTED_TARGET sndfile)
    add_executable(SonvellaSignalFile "${CMAKE_SOURCE_DIR}/tests/audio/signal_file.cpp")
    target_link_libraries(SonvellaSignalFile PRIVATE PkgConfig::sndfile)

    # A plug-in host of the tests on the framework's own hosting classes, which makes many instances
    # in one process (tests/hosts/instance_host.cpp): a build of the modules of its own, with VST3
    # and LV2 hosting, as any host has its own copy of whatever it is made with.
    # It also loads the libraries directly, as the smallest C hosts do (tests/hosts/raw_guest.h),
    # and answers its own look-up of jack_set_process_callback, which the callback watch takes over.
    juce_add_console_app(SonvellaInstanceHost PRODUCT_NAME "SonvellaInstanceHost")
    target_sources(SonvellaInstanceHost PRIVATE
        "${CMAKE_SOURCE_DIR}/tests/hosts/instance_host.cpp"
        "${CMAKE_SOURCE_DIR}/tests/hosts/raw_guest.cpp")
    target_include_directories(SonvellaInstanceHost PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_options(SonvellaInstanceHost PRIVATE "LINKER:--export-dynamic-symbol=jack_set_process_callback")

    # What the guest test preloads into the host and loads beside the plug-in: a counter of the
    # process's connections, and a stand-in for another plug-in of the same framework that exports
    # the names every such plug-in's embedded data has.
    add_library(SonvellaConnectCounter MODULE "${CMAKE_SOURCE_DIR}/tests/hosts/connect_counter.c")
    target_link_libraries(SonvellaConnectCounter PRIVATE ${CMAKE_DL_LIBS})
    add_library(SonvellaStandInPlugin MODULE "${CMAKE_SOURCE_DIR}/tests/hosts/stand_in_library.cpp")
    set_target_properties(SonvellaStandInPlugin PROPERTIES CXX_VISIBILITY_PRESET default)
    target_compile_definitions(SonvellaInstanceHost PRIVATE
        JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1 JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
        # The host keeps its limit of open files as it was given, so that a plug-in changing it shows.
        JUCE_RAISE_MAX_FILE_HANDLES_AT_STARTUP=0)
    target_link_libraries(SonvellaInstanceHost PRIVATE
        juce::juce_audio_processors juce::juce_recommended_config_flags SonvellaXProbe)

    set(sonvella_host_env
        "SONVELLA_LV2_BUNDLE=$<TARGET_FILE_DIR:Sonvella_LV2>"
        "SONVELLA_LV2_BINARY=$<TARGET_FILE:Sonvella_LV2>"
        "SONVELLA_VST3_BUNDLE=$<TARGET_FILE_DIR:Sonvella_VST3>/../.."
        "SONVELLA_SIGNAL_FILE=$<TARGET_FILE:SonvellaSignalFile>"
        "SONVELLA_JACK_PROBE=$<TARGET_FILE:SonvellaJackProbe>"
        "SONVELLA_AUDIO_WATCH=$<TARGET_FILE:SonvellaAudioCallbackWatch>"
        "SONVELLA_INSTANCE_HOST=$<TARGET_FILE:SonvellaInstanceHost>"
        "SONVELLA_CONNECT_COUNTER=$<TARGET_FILE:SonvellaConnectCounter>"
        "SONVELLA_STAND_IN_PLUGIN=$<TARGET_FILE:SonvellaStandInPlugin>"
        "SONVELLA_VST3_BINARY=$<TARGET_FILE:Sonvella_VST3>"
        "SONVELLA_DEV_BACKEND=$<$<TARGET_EXISTS:SonvellaDevBackend>:$<TARGET_FILE:SonvellaDevBackend>>"
        "SONVELLA_API_BASE_URL=${SONVELLA_API_BASE_URL}"
        "SONVELLA_APP=$<TARGET_FILE:Sonvella_Standalone>"
        "PYTHONDONTWRITEBYTECODE=1")
    set(sonvella_host_targets
        Sonvella_LV2 Sonvella_VST3 Sonvella_Standalone SonvellaSignalFile SonvellaJackProbe SonvellaAudioCallbackWatch
        SonvellaInstanceHost SonvellaConnectCounter SonvellaStandInPlugin)
    if(TARGET SonvellaDevBackend)
        list(APPEND sonvella_host_targets SonvellaDevBackend)
    endif()
    file(GLOB sonvella_host_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/hosts/test_*.py")
    foreach(host_test IN LISTS sonvella_host_tests)
        get_filename_component(host_name "${host_test}" NAME_WE)
        string(REGEX REPLACE "^test_" "" host_name "${host_name}")
        add_test(NAME "hosts.${host_name}"
            COMMAND "${Python3_EXECUTABLE}" -m unittest -v "test_${host_name}"
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/hosts")
        set_tests_properties("hosts.${host_name}" PROPERTIES
            ENVIRONMENT "${sonvella_host_env}"
            SKIP_REGULAR_EXPRESSION "SKIPPED:"
            TIMEOUT 600)
        sonvella_test_needs("hosts.${host_name}" ${sonvella_host_targets})
    endforeach()
    # The editor in a host window takes the display's pointer and keys, and the development
    # backend's port, as the end-to-end runs do: it runs alone.
    set_tests_properties(hosts.jalv_editor hosts.jalv_accessibility hosts.instances hosts.guest PROPERTIES RUN_SERIAL TRUE)
endif()

# The development backend against hostile requests, on a free loopback port of its own (so it
# may run beside the end-to-end tests). Only where the backend is built (cmake/dev_backend.cmake).
if(TARGET SonvellaDevBackend)
    add_test(NAME dev_backend.hostile_requests
        COMMAND "${Python3_EXECUTABLE}" -m unittest -v test_hostile_requests
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/tools/dev_backend")
    set_tests_properties(dev_backend.hostile_requests PROPERTIES
        ENVIRONMENT "SONVELLA_DEV_BACKEND=$<TARGET_FILE:SonvellaDevBackend>;PYTHONDONTWRITEBYTECODE=1"
        TIMEOUT 300)
    sonvella_test_needs(dev_backend.hostile_requests SonvellaDevBackend)
endif()

# Every test names what it uses (the check above), and the check refuses a listing where one does not.
add_test(NAME test_targets.every_test_names_what_it_uses
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tools/test_targets.py" --check "${CMAKE_BINARY_DIR}")
add_test(NAME test_targets.refuse_an_unnamed_program
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tools/test_targets.py" --check-files
            "${CMAKE_SOURCE_DIR}/tests/tools/test_targets/unnamed_program/tests.json"
            "${CMAKE_SOURCE_DIR}/tests/tools/test_targets/unnamed_program/target_files.txt" /b)
set_tests_properties(test_targets.refuse_an_unnamed_program PROPERTIES
    PASS_REGULAR_EXPRESSION "e2e\\.unnamed: uses Sonvella_Standalone without.*hosts\\.unnamed_bundle: uses Sonvella_VST3 without")
