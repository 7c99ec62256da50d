// Compile-time constants shared by the whole program. The two addresses come from the build
// (CMake cache variables SONVELLA_API_BASE_URL and SONVELLA_WEBSITE_URL), without a trailing slash.
#pragma once

#include <sonvella_build_settings.h>

namespace sonvella
{
// The application version, as every part of the program shows and reports it.
inline constexpr const char* APP_VERSION = SONVELLA_VERSION;

// The product website's root address.
inline constexpr const char* WEBSITE_URL = SONVELLA_WEBSITE_URL;

// The backend's HTTPS origin.
inline constexpr const char* API_BASE_URL = SONVELLA_API_BASE_URL;
} // namespace sonvella
