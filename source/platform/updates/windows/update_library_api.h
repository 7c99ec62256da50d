// The C interface of the update library the updater drives: on Windows, the installed library's
// own header (found through the SonvellaUpdateLibrary target that cmake/platform.cmake defines).
#pragma once

#include <winsparkle.h>
