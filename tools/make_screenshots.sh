#!/usr/bin/env bash
# Paints every view state of the design with the program's own renderer into docs/screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh" "$root/build" SonvellaStateShots
"$root/build/SonvellaStateShots" "$root/docs/screenshots"
