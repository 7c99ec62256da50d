#!/usr/bin/env bash
# Builds what is missing and runs the whole test suite, GUI tests included. Without a display
# the suite runs inside a virtual X display (Xvfb). Then, unless arguments narrow the run (they go
# to ctest), the suite runs again in a sanitized build (tools/test_sanitized.sh). Each stage prints
# its time ("stage: <name>: <seconds> s"), and all of them are listed again at the end.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"
source "$root/tools/stage.sh"

if [ -z "${SONVELLA_STAGE_LOG:-}" ]; then
    SONVELLA_STAGE_LOG="$(mktemp)"
    export SONVELLA_STAGE_LOG
    trap 'echo "test: the stages:"; cat "$SONVELLA_STAGE_LOG"; rm -f "$SONVELLA_STAGE_LOG"' EXIT
fi

stage "set-up and configure" "$root/tools/setup.sh" --with-tests "$build_dir" SonvellaLayerCheck
stage "build" cmake --build "$build_dir" -j"$(nproc)" --target SonvellaTests Sonvella_Standalone SonvellaDevBackend SonvellaBenchmarks

# Every C++ file in the house style (tools/format.sh formats them).
stage "format check" "$root/tools/format.sh" --check

# The end-to-end runs take the display's pointer and fixed loopback ports: one suite at a time on
# this machine runs them (the lock is free on a machine of its own).
stage "tests" flock /tmp/sonvella-e2e.lock "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" "$@"

if [ $# -eq 0 ]; then
    "$root/tools/test_sanitized.sh"
fi
