#!/usr/bin/env bash
# Shared set-up of the run, test and package commands: installs the Debian packages that are
# missing, configures the build folder (which fetches JUCE once) and builds the given targets.
#   tools/setup.sh [--production | --with-tests] <build-dir> <target>...
# Without an option: what building and running the program need (run.sh), and a new folder is a
# development build without the test suite. --with-tests, or a target of the suite among the
# targets, adds the test tools and the suite to the folder (test.sh, the sanitized runs, fuzz.sh).
# --production: what building and packing need; a new folder keeps the https addresses of
# cmake/settings.cmake and has no tests (package.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
production=false
with_tests=false
case "${1:-}" in
    --production) production=true; shift ;;
    --with-tests) with_tests=true; shift ;;
esac
build_dir="$1"
shift

# What building, running and packing the program need. A package goes here when run.sh or
# package.sh cannot do without it, and into test_packages below when only the tests use it.
run_packages=(
    # compiler and build tools; dpkg-dev unpacks JUCE's source package and gives CPack
    # dpkg-shlibdeps; ccache lets the package's production build reuse the development build's
    # objects
    build-essential cmake pkg-config dpkg-dev ca-certificates ccache
    # git applies the project's patches to JUCE (cmake/juce_patches.cmake)
    git
    # the build scales the application image into the desktop icons
    imagemagick
    # what JUCE needs on Linux
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libjpeg-dev libpng-dev zlib1g-dev
    # JACK's headers: the audio settings offer JACK (JUCE loads libjack at run time); the audio
    # tests' JACK client links it
    libjack-jackd2-dev
    # readers of outside input: strict JSON (also the development backend's JSON), strict UTF-8,
    # the appcast's XML
    nlohmann-json3-dev libutfcpp-dev libexpat1-dev
    # the typeface of the design
    fonts-inter
    # cpp-httplib with OpenSSL: the development backend run.sh signs in against
    libcpp-httplib-dev libssl-dev
    # run.sh on a machine without a display: a virtual X display, its screenshot of the window
    # (python3, xdotool and ImageMagick's import) and the display check (xdpyinfo)
    xvfb xauth xdotool x11-utils python3
    # the Debian package: CPack finds its programs' types with file; xdg-utils, which the program
    # hands links and pages to
    file xdg-utils
    # the screen-reader bridge: libdbus, and libatspi's header of AT-SPI's role and state numbers
    libdbus-1-dev libatspi2.0-dev
)

# What only the test command needs (tools/setup.sh --with-tests).
test_packages=(
    # the GoogleTest suites and the benchmarks; XTest clicks for the click-latency benchmark and the
    # queued X events test; the design generator's test reads the typeface with fontTools
    libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev python3-fonttools
    # the end-to-end test of a start without HOME: a private password database (nss_wrapper), so
    # the real account's home stays untouched
    libnss-wrapper
    # the screen-reader end-to-end test: a private session bus (dbus-run-session), the
    # accessibility bus and its registry, the AT-SPI client library screen readers use, and Orca
    dbus at-spi2-core python3-pyatspi orca
    # the reverse proxy that an end-to-end test puts in front of the development backend
    nginx-light
    # the session keyring's tests: a Secret Service (gnome-keyring-daemon, unlocked on the tests'
    # own session bus, dbus-daemon from the dbus package above) and secret-tool, another client
    # of it
    gnome-keyring libsecret-tools
    # the end-to-end test of a high-density screen asks for a scale of 2 through the XSETTINGS
    # daemon and through the X resources (xrdb)
    xsettingsd x11-xserver-utils
    # the audio tests and the dropout benchmark: a JACK server with its dummy driver (no sound card
    # needed) and its port tools
    jackd2
    # the plug-ins in real LV2 hosts: lv2apply and lv2info (lilv-utils), jalv with its GTK 3 window,
    # and libsndfile for the tests' tool that writes and reads their sound files
    lilv-utils jalv libsndfile1-dev
    # the plug-ins in Ardour 7, headless: its session tools, its VST3 scanner and its own LV2
    # plug-ins
    ardour
    # the audio test once more through PipeWire's JACK library: a private PipeWire, its session
    # manager and its tools (pw-jack, pw-cli)
    pipewire pipewire-bin pipewire-jack wireplumber
    # the house style and the linter (tools/format.sh, tools/tidy.sh)
    clang-format clang-tidy
    # the sanitized builds and the fuzz targets: clang with its sanitizer and libFuzzer runtimes,
    # and the symbolizer that names the lines of a finding
    clang libclang-rt-14-dev llvm
    # the platform's own checkers of the Debian package
    desktop-file-utils appstream lintian
    # and of its LV2 bundle: lv2_validate (lv2-dev) with sord_validate (sordi)
    lv2-dev sordi
    # the Windows registry writer, cross-built and run under Wine
    g++-mingw-w64-x86-64-posix wine64
    # real desktops for the window's end-to-end tests: window managers on Xvfb (openbox, GNOME's
    # mutter, KWin), the Wayland compositors mutter and weston with Xwayland, and xwininfo
    openbox mutter kwin-x11 weston xwayland x11-utils
)

# Asking for a target of the test suite asks for its tools too.
for target in "$@"; do
    case "$target" in
        SonvellaTests | SonvellaBenchmarks | SonvellaClickLatency | SonvellaFuzz* | EmptyPlugin*) with_tests=true ;;
    esac
done

packages=("${run_packages[@]}")
$with_tests && packages+=("${test_packages[@]}")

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

# JUCE builds its helper program while configuring, with `cmake --build` and no job count: on every
# core, as the build itself.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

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
        cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "-DBUILD_TESTING=$($with_tests && echo ON || echo OFF)" \
            "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" \
            -DSONVELLA_API_BASE_URL=http://127.0.0.1:18787 \
            -DSONVELLA_WEBSITE_URL=http://127.0.0.1:18788 ${SONVELLA_CMAKE_ARGS:-}
    fi
elif $with_tests && grep -q '^BUILD_TESTING:BOOL=OFF$' "$build_dir/CMakeCache.txt"; then
    # A folder that run.sh made: the test suite joins it.
    cmake "$build_dir" -DBUILD_TESTING=ON
fi

cmake --build "$build_dir" -j"$(nproc)" --target "$@"
