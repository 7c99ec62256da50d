#!/usr/bin/env bash
# Shared set-up of the run, test and package commands: installs the Debian packages that are
# missing, configures the build folder (which fetches JUCE once) and builds the given targets.
#   tools/setup.sh [--production] <build-dir> <target>...
# A new folder is a development build; with --production it keeps the https addresses of
# cmake/settings.cmake and builds no tests.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
production=false
if [ "${1:-}" = "--production" ]; then
    production=true
    shift
fi
build_dir="$1"
shift

packages=(
    # compiler and build tools; dpkg-dev unpacks JUCE's source package; ccache lets the package's
    # production build reuse the objects of the development build
    build-essential cmake pkg-config dpkg-dev ca-certificates ccache
    # the build scales the application image into the desktop icons (the GUI tests use it too)
    imagemagick
    # what JUCE needs on Linux
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libjpeg-dev libpng-dev zlib1g-dev
    # readers of outside input: strict JSON (also the development backend's JSON), strict UTF-8,
    # the appcast's XML
    nlohmann-json3-dev libutfcpp-dev libexpat1-dev
    # the typeface of the design
    fonts-inter
    # tests and benchmarks; XTest clicks for the click-latency benchmark
    libgtest-dev libgmock-dev libbenchmark-dev python3 python3-fonttools libxtst-dev
    # cpp-httplib with OpenSSL: the development backend and the tests' HTTPS server
    libcpp-httplib-dev libssl-dev
    # the end-to-end tests: a virtual X display, input, screenshots
    xvfb xauth xdotool x11-utils
    # the screen-reader bridge: libdbus, and libatspi's header of AT-SPI's role and state numbers
    libdbus-1-dev libatspi2.0-dev
    # the screen-reader end-to-end test: a private session bus (dbus-run-session), the
    # accessibility bus and its registry, the AT-SPI client library screen readers use, and Orca
    dbus at-spi2-core python3-pyatspi orca
    # the reverse proxy that the end-to-end tests put in front of the development backend
    nginx-light
    # the sanitized builds and the fuzz targets: clang with its sanitizer and libFuzzer runtimes,
    # and the symbolizer that names the lines of a finding
    clang libclang-rt-14-dev llvm
    # the Debian package: CPack finds its programs with file and their libraries with dpkg-shlibdeps
    # (dpkg-dev); the platform's own checkers of it; xdg-utils, which the installed program hands
    # links and pages to
    file desktop-file-utils appstream lintian xdg-utils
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

# Compiles through ccache so that build folders side by side share their objects (the JUCE modules
# are most of the work).
launcher="$root/tools/compiler_launcher.sh"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    if $production; then
        cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
    else
        # A development build: the program signs in against the development backend that run.sh
        # starts on loopback, and takes its website (and so its update feed) from loopback too,
        # where the end-to-end tests serve feeds. SONVELLA_CMAKE_ARGS may add or override cache
        # settings.
        # shellcheck disable=SC2086
        cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
            "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" \
            -DSONVELLA_API_BASE_URL=http://127.0.0.1:18787 \
            -DSONVELLA_WEBSITE_URL=http://127.0.0.1:18788 ${SONVELLA_CMAKE_ARGS:-}
    fi
fi

cmake --build "$build_dir" -j"$(nproc)" --target "$@"
