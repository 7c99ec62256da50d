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
# build compiles them (the compile commands list only this platform's files). clang-tidy reads the
# commands as clang would: the options only GCC knows (-fno-gnu-unique, which the plug-ins' code is
# built with) are left out of the copy it is given, tidy-commands/compile_commands.json.
commands="$build_dir/tidy-commands"
mkdir -p "$commands"
mapfile -t units < <(python3 - "$build_dir/compile_commands.json" "$root" "$commands/compile_commands.json" <<'PY'
import json, os, sys
GCC_ONLY = {"-fno-gnu-unique"}
root = os.path.realpath(sys.argv[2])
entries = json.load(open(sys.argv[1]))
for entry in entries:
    if "command" in entry:
        entry["command"] = " ".join(word for word in entry["command"].split(" ") if word not in GCC_ONLY)
    if "arguments" in entry:
        entry["arguments"] = [word for word in entry["arguments"] if word not in GCC_ONLY]
with open(sys.argv[3], "w") as out:
    json.dump(entries, out)
seen = set()
for entry in entries:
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
run-clang-tidy-14 -quiet -p "$commands" -j "$(nproc)" "${units[@]}" > "$build_dir/tidy.log" 2>&1 || {
    grep -E "(warning|error):" "$build_dir/tidy.log" | sort -u >&2 || cat "$build_dir/tidy.log" >&2
    echo "tidy: findings above (the whole output: $build_dir/tidy.log)" >&2
    exit 1
}
echo "tidy: no findings" >&2
