#!/usr/bin/env bash
# Builds what is missing, starts the development backend on 127.0.0.1:18787 (stopped again when
# the program exits) and starts the Sonvella program, which this build signs in against it.
# Without a display it says so, runs the program in a virtual X display (Xvfb), saves a
# screenshot of its window and prints where. SONVELLA_INVITE names the invited e-mail address.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

"$root/tools/setup.sh" "$build_dir" Sonvella_Standalone SonvellaDevBackend

program="$build_dir/Sonvella_artefacts/Release/Standalone/Sonvella"
invite="${SONVELLA_INVITE:-demo@sonvella.test}"
backend_log="$build_dir/dev_backend.log"

# The backend writes its console itself, readable by this user only: it shows sign-in codes. The
# last run's console goes first, so its "listening on" is not taken for this one.
rm -f "$backend_log"
"$build_dir/SonvellaDevBackend" --port 18787 --invite "$invite" --token-store "$build_dir/dev_backend_tokens" \
    --log "$backend_log" &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true' EXIT
until grep -qs "listening on" "$backend_log"; do
    kill -0 "$backend_pid" 2>/dev/null || { echo "run: the development backend did not start" >&2; exit 1; }
    sleep 0.1
done
echo "run: development backend on http://127.0.0.1:18787, invited: $invite" >&2
echo "run: its console (sign-in codes, requests): $backend_log" >&2

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$program" "$@"
    exit
fi

echo "run: no display found (DISPLAY is unset or unreachable); running Sonvella in a virtual X display instead" >&2
mkdir -p "$root/out"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    python3 "$root/tests/e2e/sonvella_driver.py" screenshot "$program" "$root/out/sonvella-window.png"
