# Benchmarks print figures, never pass or fail; they are built beside the tests and run by hand
# (docs/benchmarks.md).
find_package(benchmark QUIET)
file(GLOB sonvella_bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/bench/*.cpp")

# The yardstick of the benchmarks: an empty plug-in with the program's flags, whose editor changes
# colour on every click. The stand-alone one stands beside the program in the idle-cost,
# click-latency, resize and start-up benchmarks; the VST3 and LV2 ones beside the program's plug-ins
# in the instance benchmark (the sanitized builds make no plug-ins, as for the program).
if(SONVELLA_SANITIZE)
    set(empty_plugin_formats Standalone)
else()
    set(empty_plugin_formats Standalone VST3 LV2)
endif()
juce_add_plugin(EmptyPlugin
    PRODUCT_NAME "EmptyPlugin"
    FORMATS ${empty_plugin_formats}
    PLUGIN_MANUFACTURER_CODE Snvl
    PLUGIN_CODE Emp1
    LV2URI "https://sonvella.app/plugins/empty-yardstick"
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(EmptyPlugin PRIVATE "${CMAKE_SOURCE_DIR}/tests/bench/empty_plugin/empty_plugin.cpp")
target_link_libraries(EmptyPlugin PRIVATE juce::juce_audio_utils SonvellaJuceOptions)
# Built and linked as the program's plug-ins are (cmake/plugin.cmake).
if(TARGET EmptyPlugin_VST3)
    target_compile_definitions(EmptyPlugin_VST3 PRIVATE JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
endif()
if(SONVELLA_PLATFORM STREQUAL "linux")
    foreach(format VST3 LV2)
        if(TARGET EmptyPlugin_${format})
            target_link_options(EmptyPlugin_${format} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
        endif()
    endforeach()
endif()
if(benchmark_FOUND AND sonvella_bench_sources)
    add_executable(SonvellaBenchmarks ${sonvella_bench_sources})
    sonvella_use_juce_headers(SonvellaBenchmarks)
    target_include_directories(SonvellaBenchmarks PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(SonvellaBenchmarks PRIVATE benchmark::benchmark)
    # The screen-reader benchmark puts a real window on the bare X server, as the tests do.
    if(SONVELLA_PLATFORM STREQUAL "linux")
        target_sources(SonvellaBenchmarks PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/x_errors.cpp")
    endif()
endif()

# The click-latency probe clicks through XTest and reads the screen back through Xlib; the resize and
# start-up probes resize or start a program's window and read the screen back. What they share (the
# display, the pixel read back and the wait for its change) is one small library.
find_package(X11 QUIET)
if(SONVELLA_PLATFORM STREQUAL "linux" AND X11_FOUND)
    add_library(SonvellaXProbe STATIC "${CMAKE_SOURCE_DIR}/tests/bench/linux/x_probe.cpp")
    target_link_libraries(SonvellaXProbe PUBLIC X11::X11)
    add_executable(SonvellaResizeFrames "${CMAKE_SOURCE_DIR}/tests/bench/linux/resize_frames.cpp")
    target_link_libraries(SonvellaResizeFrames PRIVATE SonvellaXProbe)
    add_executable(SonvellaStartupTime "${CMAKE_SOURCE_DIR}/tests/bench/linux/startup_time.cpp")
    target_link_libraries(SonvellaStartupTime PRIVATE SonvellaXProbe)
    if(X11_Xtst_FOUND)
        add_executable(SonvellaClickLatency "${CMAKE_SOURCE_DIR}/tests/bench/linux/click_latency.cpp")
        target_link_libraries(SonvellaClickLatency PRIVATE SonvellaXProbe X11::Xtst)
    endif()
endif()
