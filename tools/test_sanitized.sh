#!/usr/bin/env bash
# The test suite built again with clang under sanitizers, beside the main build:
#   address  build-asan: AddressSanitizer and UndefinedBehaviorSanitizer (with libFuzzer's coverage,
#            so the fuzz targets come from the same build); every GoogleTest case, then each fuzz
#            target replaying its corpus and fuzzing for a short fixed time;
#   thread   build-tsan: ThreadSanitizer; every GoogleTest case, among them the suites whose code
#            runs on threads of its own (requests, sign-in polling, update checks, the log,
#            start-up and shut-down).
# A sanitizer's first finding fails the run.
#   tools/test_sanitized.sh [address] [thread]     (both when none is named)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/stage.sh"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(address thread)

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/sanitizers/tsan.supp"

# The tests that are not GoogleTest cases: the layer check, the check of the design format's
# document, the Windows program under Wine, the end-to-end runs of the program, the program on a
# JACK server, the plug-ins in real hosts, the development backend's own test, the package tests
# and the fuzz targets.
not_unit_tests='^(e2e|layers|docs|juce_patches|test_targets|platform|audio|hosts|fuzz|dev_backend|package)\.'

for stage in "${stages[@]}"; do
    case "$stage" in
        address)
            build_dir="$root/build-asan"
            CC=clang CXX=clang++ SONVELLA_CMAKE_ARGS="-DSONVELLA_SANITIZE=address,undefined,fuzzer-no-link" \
                stage "ASan set-up and configure" "$root/tools/setup.sh" --with-tests "$build_dir" SonvellaLayerCheck
            stage "ASan build" cmake --build "$build_dir" -j"$(nproc)" --target SonvellaTests SonvellaFuzzers
            stage "ASan tests" "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" -E "$not_unit_tests"
            stage "fuzz" "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" -L '^fuzz$'
            ;;
        thread)
            build_dir="$root/build-tsan"
            CC=clang CXX=clang++ SONVELLA_CMAKE_ARGS="-DSONVELLA_SANITIZE=thread" \
                stage "TSan set-up and configure" "$root/tools/setup.sh" --with-tests "$build_dir" SonvellaLayerCheck
            stage "TSan build" cmake --build "$build_dir" -j"$(nproc)" --target SonvellaTests
            stage "TSan tests" "$root/tools/ctest_in_display.sh" "$build_dir" -j"$(nproc)" -E "$not_unit_tests"
            ;;
        *)
            echo "test_sanitized: unknown stage '$stage' (address or thread)" >&2
            exit 2
            ;;
    esac
done
