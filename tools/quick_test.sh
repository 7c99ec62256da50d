#!/usr/bin/env bash
# The inner loop: builds only what the selected tests need (tools/test_targets.py) in build/ and
# runs them, GUI tests in a virtual X display where there is no display. No package set-up and no
# format check (the test command does both); build/ is configured by tools/setup.sh the first time.
#   tools/quick_test.sh [-R <ctest regex>] [other ctest arguments]...
# SONVELLA_BUILD_DIR names another folder the test command made (build-asan, build-tsan) to build
# and run in instead.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${SONVELLA_BUILD_DIR:-$root/build}"

if [ -n "${SONVELLA_BUILD_DIR:-}" ] && [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "quick_test: $build_dir is not configured; the test command makes it (tools/test_sanitized.sh)" >&2
    exit 2
fi
if [ ! -f "$build_dir/CMakeCache.txt" ] || grep -q '^BUILD_TESTING:BOOL=OFF$' "$build_dir/CMakeCache.txt"; then
    "$root/tools/setup.sh" --with-tests "$build_dir" SonvellaLayerCheck
fi

# Building may add tests the selection picks (a test case written since the suite was last built, a
# new end-to-end script): ask again until nothing more is needed. Where the selection picks nothing
# yet, the suite's program is built, which lists its test cases anew.
built=" "
while true; do
    needed="$(python3 "$root/tools/test_targets.py" "$build_dir" "$@")"
    read -r -d '' -a targets <<< "$needed" || true
    [ ${#targets[@]} -gt 0 ] || targets=(SonvellaTests)
    missing=()
    for target in "${targets[@]}"; do
        [[ "$built" == *" $target "* ]] || missing+=("$target")
    done
    [ ${#missing[@]} -gt 0 ] || break
    echo "quick_test: building ${missing[*]}" >&2
    cmake --build "$build_dir" -j"$(nproc)" --target "${missing[@]}"
    built+="${missing[*]} "
done

exec "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" "$@"
