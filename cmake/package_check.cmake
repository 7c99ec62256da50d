# Read by cpack before it packs: a package carries the https addresses of a release build, never
# the loopback ones of a development build (the folder of tools/package.sh is configured without
# them; any other folder configured with them is refused here).
foreach(url_var CPACK_SONVELLA_API_BASE_URL CPACK_SONVELLA_WEBSITE_URL)
    if(NOT "${${url_var}}" MATCHES "^https://")
        string(REPLACE "CPACK_" "" setting "${url_var}")
        message(FATAL_ERROR "Not packing a development build: ${setting} is \"${${url_var}}\"; "
                            "package a build that keeps the https defaults (tools/package.sh)")
    endif()
endforeach()
