#!/usr/bin/env bash
# Runs ctest in a build folder with an X display: the one there is, or a virtual one (Xvfb).
#   tools/ctest_in_display.sh <build-dir> [ctest arguments]...
set -euo pipefail

build_dir="$1"
shift
cd "$build_dir"
ctest_cmd=(ctest --output-on-failure --no-tests=error "$@")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "${ctest_cmd[@]}"
else
    echo "test: no display; running the tests in a virtual X display" >&2
    xvfb-run -a -s "-screen 0 1920x1080x24" "${ctest_cmd[@]}"
fi
