# Benchmarks print figures, never pass or fail; they are built beside the tests and run by hand
# (README, "Benchmarks").
find_package(benchmark QUIET)
file(GLOB sonvella_bench_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/bench/*.cpp")

# The yardstick of the idle-cost and click-latency benchmarks: an empty stand-alone plug-in with the
# program's flags, whose editor changes colour on every click.
juce_add_plugin(EmptyPlugin
    PRODUCT_NAME "EmptyPlugin"
    FORMATS Standalone
    PLUGIN_MANUFACTURER_CODE Snvl
    PLUGIN_CODE Emp1
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(EmptyPlugin PRIVATE "${CMAKE_SOURCE_DIR}/tests/bench/empty_plugin/empty_plugin.cpp")
target_link_libraries(EmptyPlugin PRIVATE juce::juce_audio_utils SonvellaJuceOptions)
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
