# Paints every view state into docs/screenshots, the screens docs/resources.md shows
# (tools/make_screenshots.sh).
add_executable(SonvellaStateShots "${CMAKE_SOURCE_DIR}/tools/state_shots/state_shots.cpp")
sonvella_use_juce_headers(SonvellaStateShots)
