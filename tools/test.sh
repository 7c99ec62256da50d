#!/usr/bin/env bash
# Builds what is missing and runs the whole test suite, GUI tests included. Without a display
# the suite runs inside a virtual X display (Xvfb).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

"$root/tools/setup.sh" "$build_dir" SonvellaTests Sonvella_Standalone SonvellaDevBackend SonvellaBenchmarks

cd "$build_dir"
ctest_cmd=(ctest --output-on-failure --no-tests=error "$@")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "${ctest_cmd[@]}"
else
    echo "test: no display; running the tests in a virtual X display" >&2
    xvfb-run -a -s "-screen 0 1920x1080x24" "${ctest_cmd[@]}"
fi
