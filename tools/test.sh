#!/usr/bin/env bash
# Builds what is missing and runs the whole test suite, GUI tests included. Without a display
# the suite runs inside a virtual X display (Xvfb). Then, unless arguments narrow the run (they go
# to ctest), the suite runs again in a sanitized build (tools/test_sanitized.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

"$root/tools/setup.sh" --with-tests "$build_dir" SonvellaTests Sonvella_Standalone SonvellaDevBackend SonvellaBenchmarks

# Every C++ file in the house style (tools/format.sh formats them).
"$root/tools/format.sh" --check

"$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" "$@"

if [ $# -eq 0 ]; then
    "$root/tools/test_sanitized.sh"
fi
