# Compiled-in addresses. A development or test build may point them at loopback;
# the shipped program keeps the defaults. No trailing slash.
set(SONVELLA_API_BASE_URL "https://api.sonvella.app" CACHE STRING "Backend origin compiled into the program")
set(SONVELLA_WEBSITE_URL "https://sonvella.app" CACHE STRING "Product website root compiled into the program")

foreach(url_var SONVELLA_API_BASE_URL SONVELLA_WEBSITE_URL)
    string(REGEX REPLACE "/+$" "" ${url_var} "${${url_var}}")
endforeach()

set(SONVELLA_VERSION_TEXT "${PROJECT_VERSION}")
