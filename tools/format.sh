#!/usr/bin/env bash
# Formats the project's C++ files with clang-format and the root .clang-format.
#   tools/format.sh           formats them in place
#   tools/format.sh --check   changes nothing and fails, naming them, when a file is not formatted
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

check=false
[ "${1:-}" = "--check" ] && check=true

# The program, its tests and tools; fuzz corpora and fixtures are data, not code.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'source/*.cpp' 'source/*.h' \
    'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' | grep -v -e '/corpus/' -e '/fixtures/' | sort)

if ! $check; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

# One clang-format for every file: it names each place that its output would change.
present=()
for file in "${files[@]}"; do
    [ -f "$file" ] && present+=("$file")
done
status=0
report="$(clang-format --dry-run --Werror --style=file "${present[@]}" 2>&1)" || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<< "$report" | sort -u)
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    echo "$report" >&2
    echo "format: clang-format failed (exit $status)" >&2
    exit 1
fi

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "format: ${#unformatted[@]} file(s) differ from clang-format's output; run tools/format.sh:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} files formatted"
