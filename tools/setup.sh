#!/usr/bin/env bash
# Shared set-up of the run and test commands: installs the Debian packages that are missing,
# configures the build folder (which fetches JUCE once) and builds the given targets.
#   tools/setup.sh <build-dir> <target>...
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
shift

packages=(
    # compiler and build tools; dpkg-dev unpacks JUCE's source package
    build-essential cmake pkg-config dpkg-dev ca-certificates
    # what JUCE needs on Linux
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libjpeg-dev libpng-dev zlib1g-dev
    # the typeface of the design
    fonts-inter
    # tests and benchmarks; XTest clicks for the click-latency benchmark
    libgtest-dev libgmock-dev libbenchmark-dev python3 python3-fonttools libxtst-dev
    # cpp-httplib with OpenSSL: the development backend and the tests' HTTPS server
    libcpp-httplib-dev libssl-dev
    xvfb xauth xdotool imagemagick x11-utils
    # the Windows registry writer, cross-built and run under Wine
    g++-mingw-w64-x86-64-posix wine64
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # A development build: the program signs in against the development backend that run.sh
    # starts on loopback. SONVELLA_CMAKE_ARGS may add or override cache settings.
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DSONVELLA_API_BASE_URL=http://127.0.0.1:18787 ${SONVELLA_CMAKE_ARGS:-}
fi

cmake --build "$build_dir" -j"$(nproc)" --target "$@"
