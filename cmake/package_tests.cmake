# The Debian package under test. tools/package.sh makes it in the production build folder beside
# this one (build-release, sharing the compiled JUCE modules through ccache) before either test
# that needs it: one unpacks it and runs the platform's checkers, one installs it (as root only).
if(NOT BUILD_TESTING OR NOT SONVELLA_PLATFORM STREQUAL "linux")
    return()
endif()

add_test(NAME package.build COMMAND "${CMAKE_SOURCE_DIR}/tools/package.sh")
set_tests_properties(package.build PROPERTIES
    FIXTURES_SETUP sonvella_deb
    # A second build of the program, on every core.
    RUN_SERIAL TRUE
    TIMEOUT 3600)

foreach(package_test contents install)
    add_test(NAME "package.${package_test}"
        COMMAND "${Python3_EXECUTABLE}" -m unittest -v "test_package_${package_test}"
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/tests/package")
    set_tests_properties("package.${package_test}" PROPERTIES
        FIXTURES_REQUIRED sonvella_deb
        ENVIRONMENT "SONVELLA_DEB=${CMAKE_SOURCE_DIR}/build-release/${SONVELLA_DEB_FILE_NAME};PYTHONDONTWRITEBYTECODE=1"
        SKIP_REGULAR_EXPRESSION "OK \\(skipped="
        TIMEOUT 900)
endforeach()
# Installing changes the whole machine and the program takes the X display: nothing runs beside it.
set_tests_properties(package.install PROPERTIES RUN_SERIAL TRUE)
