# Sanitizer builds. SONVELLA_SANITIZE names the sanitizers ("address,undefined" or "thread") that
# instrument the program's own targets and the JUCE modules compiled into them, through the options
# every plug-in target links (cmake/plugin.cmake). JUCE's build helper, built while configuring,
# stays as it is. A sanitizer stops the program at its first finding. These are release builds,
# like the program that ships: JUCE's assertions are compiled out (outside a debugger they would
# only log), and the sanitizers and the checks of each test and fuzz target are what fail a run.
set(SONVELLA_SANITIZE "" CACHE STRING "Sanitizers for the program's targets: empty, address,undefined or thread")

add_library(SonvellaSanitizers INTERFACE)
if(SONVELLA_SANITIZE)
    target_compile_options(SonvellaSanitizers INTERFACE
        "-fsanitize=${SONVELLA_SANITIZE}" -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
    target_link_options(SonvellaSanitizers INTERFACE "-fsanitize=${SONVELLA_SANITIZE}")
endif()
