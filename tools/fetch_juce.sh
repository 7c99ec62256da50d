#!/usr/bin/env bash
# Fetches JUCE's Debian source package into .cache/juce, unpacks it once with Debian's patches
# applied and prints that tree, .cache/juce/debian-src. The build applies this project's own changes
# to JUCE (tools/juce_patches) to a copy of it, .cache/juce/src (cmake/juce_patches.cmake).
# The system's apt sources are left untouched: a private apt state folder points at the same Debian
# mirror the machine already uses, with the newer suite that carries the wanted version.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
JUCE_SUITE="trixie"
JUCE_ORIG_SHA256="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"

root="$(cd "$(dirname "$0")/.." && pwd)"
cache="$root/.cache/juce"
stamp="$cache/unpacked-$JUCE_VERSION"
pristine="$cache/debian-src"
tree="$cache/src"

if [ -f "$stamp" ]; then
    # A cache from before the project patched JUCE holds the pristine tree under the patched copy's name.
    [ -d "$pristine" ] || mv "$tree" "$pristine"
    echo "$pristine"
    exit 0
fi

# The mirror behind the machine's own Debian apt source (deb822 or one-line form), leaving out
# the security archive.
mirror_uri() {
    local f
    for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        awk '
            tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }
            $1 ~ /^deb(-src)?$/    { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { print $i; break } }
        ' "$f"
    done | sed 's:/*$::' | awk '/\/debian$/ && ! found { print; found = 1 } END { exit ! found }'
}

uri=$(mirror_uri) || { echo "fetch_juce: no Debian apt source found on this machine" >&2; exit 1; }

apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $JUCE_SUITE main" > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")

echo "fetch_juce: downloading juce $JUCE_VERSION source" >&2
apt-get -q "${apt_opts[@]}" update >&2
( cd "$cache/download" && apt-get -q "${apt_opts[@]}" source --download-only "juce=$JUCE_VERSION" >&2 )

orig=$(ls "$cache/download"/juce_*.orig.tar.* | head -n 1)
echo "$JUCE_ORIG_SHA256  $orig" | sha256sum -c --quiet - >&2 || { echo "fetch_juce: checksum mismatch for $orig" >&2; exit 1; }

dsc=$(ls "$cache/download"/juce_*.dsc | head -n 1)
rm -rf "$pristine" "$tree"
dpkg-source --no-check -x "$dsc" "$pristine" >&2
touch "$stamp"
echo "$pristine"
