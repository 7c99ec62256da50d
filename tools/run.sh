#!/usr/bin/env bash
# Builds what is missing and starts the Sonvella program. Without a display it says so, runs
# the program in a virtual X display (Xvfb), saves a screenshot of its window and prints where.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

"$root/tools/setup.sh" "$build_dir" Sonvella_Standalone

program="$build_dir/Sonvella_artefacts/Release/Standalone/Sonvella"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$program" "$@"
fi

echo "run: no display found (DISPLAY is unset or unreachable); running Sonvella in a virtual X display instead" >&2
mkdir -p "$root/out"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    python3 "$root/tests/e2e/sonvella_driver.py" screenshot "$program" "$root/out/sonvella-window.png"
