#!/usr/bin/env bash
# Runs clang-tidy (the checks of the root .clang-tidy) over the program's sources and the
# development backend, with the compile commands of a build folder, and fails on any finding.
#   tools/tidy.sh [build-dir]      (default: build/, which tools/setup.sh configures)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"

if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "tidy: no compile_commands.json in $build_dir; configure it first (tools/setup.sh)" >&2
    exit 1
fi

# Every translation unit of source/ for this platform and of the development backend, as the
# build compiles them (the compile commands list only this platform's files).
mapfile -t units < <(python3 - "$build_dir/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = os.path.realpath(sys.argv[2])
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if (rel.startswith("source/") or rel.startswith("tools/dev_backend/")) and rel not in seen:
        seen.add(rel)
        print(path)
PY
)

echo "tidy: ${#units[@]} files" >&2
# run-clang-tidy prints each file's findings and exits non-zero when any was found (every check
# is an error in .clang-tidy).
run-clang-tidy-14 -quiet -p "$build_dir" -j "$(nproc)" "${units[@]}" > "$build_dir/tidy.log" 2>&1 || {
    grep -E "(warning|error):" "$build_dir/tidy.log" | sort -u >&2 || cat "$build_dir/tidy.log" >&2
    echo "tidy: findings above (the whole output: $build_dir/tidy.log)" >&2
    exit 1
}
echo "tidy: no findings" >&2
