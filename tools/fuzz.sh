#!/usr/bin/env bash
# A fuzzing campaign on the readers of outside input: runs one fuzz target, or all of them one
# after another, for the given time each (default 600 seconds), starting from the target's seeds
# (tests/fuzz/<target>/corpus and its inputs of tests/platform/fixtures/fuzz_findings) and from what
# earlier campaigns found. Prints per target the executions, coverage, corpus size and findings.
#
#   tools/fuzz.sh <target|all> [seconds]
#
# The targets are built in build-asan (clang, AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer coverage), configured here when that folder does not exist yet. New corpus entries,
# crashing inputs and each run's log go to a scratch folder outside the repository:
# $SONVELLA_FUZZ_WORK (default /tmp/sonvella-fuzz)/<target>/{corpus,artifacts,fuzz.log}. To keep
# what a campaign found as seeds, merge it by hand, smallest first:
#   build-asan/SonvellaFuzz_<target> -merge=1 tests/fuzz/<target>/corpus /tmp/sonvella-fuzz/<target>/corpus
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-asan"
work="${SONVELLA_FUZZ_WORK:-/tmp/sonvella-fuzz}"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: tools/fuzz.sh <target|all> [seconds per target]" >&2
    echo "targets: $(ls "$root/tests/fuzz" | grep -v '\.' | tr '\n' ' ')" >&2
    exit 2
fi

seconds="${2:-600}"

if [ "$1" = all ]; then
    targets=()
    for folder in "$root"/tests/fuzz/*/; do
        targets+=("$(basename "$folder")")
    done
else
    if [ ! -d "$root/tests/fuzz/$1" ]; then
        echo "fuzz: no target '$1' in tests/fuzz" >&2
        exit 2
    fi
    targets=("$1")
fi

CC="${CC:-clang}" CXX="${CXX:-clang++}" \
SONVELLA_CMAKE_ARGS="-DSONVELLA_SANITIZE=address,undefined,fuzzer-no-link ${SONVELLA_CMAKE_ARGS:-}" \
    "$root/tools/setup.sh" --with-tests "$build_dir" $(printf 'SonvellaFuzz_%s ' "${targets[@]}")

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0}"
status=0

for target in "${targets[@]}"; do
    folder="$work/$target"
    mkdir -p "$folder/corpus" "$folder/artifacts"

    arguments=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
               -artifact_prefix="$folder/artifacts/")
    seed_list="$build_dir/fuzz/$target/findings.txt"
    [ -s "$seed_list" ] && arguments+=(-seed_inputs=@"$seed_list")
    [ -f "$root/tests/fuzz/$target/dictionary" ] && arguments+=(-dict="$root/tests/fuzz/$target/dictionary")

    echo "fuzz: $target for ${seconds}s (log: $folder/fuzz.log)" >&2
    # Findings of this run are the artifacts newer than this mark; earlier ones stay beside them.
    touch "$folder/run-started"
    result=0
    (cd "$folder" && "$build_dir/SonvellaFuzz_$target" "${arguments[@]}" "$folder/corpus" "$root/tests/fuzz/$target/corpus") \
        >"$folder/fuzz.log" 2>&1 || result=$?

    executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$folder/fuzz.log" | grep -o '[0-9]*$' || true)"
    coverage="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$folder/fuzz.log" | tail -1 || true)"
    findings="$(find "$folder/artifacts" -type f -newer "$folder/run-started" | wc -l)"
    echo "fuzz: $target: ${executions:-?} executions, ${coverage:-no coverage line}, corpus $(ls "$folder/corpus" | wc -l) new + $(ls "$root/tests/fuzz/$target/corpus" | wc -l) seeds, findings $findings (exit $result)"

    if [ "$result" -ne 0 ] || [ "$findings" -ne 0 ]; then
        status=1
        find "$folder/artifacts" -type f -newer "$folder/run-started" | sed 's/^/fuzz:   /'
    fi
done

exit "$status"
