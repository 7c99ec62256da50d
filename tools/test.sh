#!/usr/bin/env bash
# The test command: builds what the tests need and runs the whole test suite, GUI tests included.
# Without a display the suite runs inside a virtual X display (Xvfb). Then, unless arguments narrow
# the run (they go to ctest), the suite runs again in the sanitized builds (tools/test_sanitized.sh).
#   tools/test.sh [--tidy] [ctest arguments]...
# --tidy (CI) also runs clang-tidy over the program (tools/tidy.sh) once the build is made, at the
# lowest priority beside the other stages: it takes the time the end-to-end runs leave idle, and
# what is left of it runs at the end. Each stage prints its time ("stage: <name>: <seconds> s"),
# and all of them are listed again at the end. tools/quick_test.sh runs a few tests quickly.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"
source "$root/tools/stage.sh"

tidy=false
if [ "${1:-}" = "--tidy" ]; then
    tidy=true
    shift
fi

own_stage_log=false
if [ -z "${SONVELLA_STAGE_LOG:-}" ]; then
    SONVELLA_STAGE_LOG="$(mktemp)"
    export SONVELLA_STAGE_LOG
    own_stage_log=true
fi
tidy_pid=""
finish() {
    # A stage that failed leaves no tidy running behind it.
    if [ -n "$tidy_pid" ]; then kill -- -"$tidy_pid" 2>/dev/null || true; fi
    if $own_stage_log; then
        echo "test: the stages:"
        cat "$SONVELLA_STAGE_LOG"
        rm -f "$SONVELLA_STAGE_LOG"
    fi
}
trap finish EXIT

stage "set-up and configure" "$root/tools/setup.sh" --with-tests "$build_dir" SonvellaLayerCheck
# What the selected tests need (tools/test_targets.py), and the benchmarks, which no test runs but
# which must keep building.
needed="$(python3 "$root/tools/test_targets.py" "$build_dir" "$@")"
read -r -d '' -a targets <<< "$needed" || true
stage "build" cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" SonvellaBenchmarks

if $tidy; then
    tidy_start=$SECONDS
    setsid --wait nice -n 19 "$root/tools/tidy.sh" "$build_dir" > "$build_dir/tidy.out" 2>&1 &
    tidy_pid=$!
fi

# Every C++ file in the house style (tools/format.sh formats them).
stage "format check" "$root/tools/format.sh" --check

# The end-to-end runs take the display's pointer and fixed loopback ports: one suite at a time on
# this machine runs them (the lock is free on a machine of its own). -o keeps the lock's descriptor
# from what the suite starts, so a display server left behind by a stopped run cannot hold it.
stage "tests" flock -o /tmp/sonvella-e2e.lock "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" "$@"

if [ $# -eq 0 ]; then
    "$root/tools/test_sanitized.sh"
fi

if $tidy; then
    # The time tidy took beside the other stages, and what waiting for it added.
    wait_start=$SECONDS
    tidy_status=0
    wait "$tidy_pid" || tidy_status=$?
    tidy_pid=""
    cat "$build_dir/tidy.out"
    echo "stage: tidy (beside the others): $((SECONDS - tidy_start)) s" >> "$SONVELLA_STAGE_LOG"
    echo "stage: waiting for tidy: $((SECONDS - wait_start)) s" | tee -a "$SONVELLA_STAGE_LOG"
    exit "$tidy_status"
fi
