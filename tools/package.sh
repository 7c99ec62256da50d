#!/usr/bin/env bash
# Makes the Debian package: a production build of the program and its plug-ins (the https
# addresses of cmake/settings.cmake, never the development ones) in build-release/, then with CPack
# build-release/sonvella_<version>_<architecture>.deb. Prints the package's path.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-release"

"$root/tools/setup.sh" --production "$build_dir" Sonvella_Standalone Sonvella_VST3 Sonvella_LV2 SonvellaDesktopFiles >&2

cd "$build_dir"
cpack_output="$(cpack -G DEB)" || { echo "$cpack_output" >&2; exit 1; }
echo "$cpack_output" >&2
package="$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$cpack_output")"
[ -f "$package" ] || { echo "package: cpack made no package" >&2; exit 1; }
echo "$package"
