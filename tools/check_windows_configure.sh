#!/usr/bin/env bash
# Configures the project for Windows with Debian's MinGW cross compiler, as far as this machine can
# check a Windows build: CMake's Windows paths (platform folders, the update library's imported
# target, the optional development backend and test suite) must configure and generate. Nothing is
# compiled: JUCE 8 refuses MinGW, so the program itself builds with Visual Studio on Windows.
# The update library's release folder is stood in for by empty files of the right names, and the
# header-only JSON and UTF-8 libraries by Debian's copies (a Windows build takes them from its own
# package manager).
#   tools/check_windows_configure.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/update_library/include" "$work/update_library/x64/Release"
touch "$work/update_library/include/winsparkle.h" \
      "$work/update_library/x64/Release/WinSparkle.lib" \
      "$work/update_library/x64/Release/WinSparkle.dll"

cat > "$work/mingw.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
    ${SONVELLA_JUCE_DIR:+-DSONVELLA_JUCE_DIR="$SONVELLA_JUCE_DIR"} \
    -DSONVELLA_UPDATE_LIBRARY_DIR="$work/update_library" \
    -Dnlohmann_json_DIR="$(dirname "$(dpkg -L nlohmann-json3-dev | grep -m1 'nlohmann_jsonConfig.cmake$')")" \
    -Dutf8cpp_DIR="$(dirname "$(dpkg -L libutfcpp-dev | grep -m1 'utf8cppConfig.cmake$')")"
echo "check_windows_configure: the Windows configure succeeded" >&2
