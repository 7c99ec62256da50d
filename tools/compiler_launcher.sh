#!/bin/sh
# Runs a compile through ccache with paths taken relative to the project and without the build
# folder in the hash, so that build folders side by side (the development build and the package's
# production build) share their objects, JUCE's build helper included. CMake uses it as the
# compiler launcher of the folders tools/setup.sh configures.
root="$(cd "$(dirname "$0")/.." && pwd)"
CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 exec ccache "$@"
