"""What the package tests share: where the package and the sources are, the settings of a
release build, and a reader of desktop entries."""
import os
import re
import shlex

DEB = os.environ["SONVELLA_DEB"]
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

APP_ID = "app.sonvella.Sonvella"
DESKTOP_ENTRY = "usr/share/applications/%s.desktop" % APP_ID
METAINFO = "usr/share/metainfo/%s.metainfo.xml" % APP_ID
ICON_SIZES = (16, 32, 48, 64, 128, 256, 512)
SCHEME_MIME_TYPE = "x-scheme-handler/sonvella"


def read_source(path):
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as f:
        return f.read()


def release_settings():
    """The compiled-in addresses a build keeps unless told otherwise: {"SONVELLA_API_BASE_URL": ...}."""
    return dict(re.findall(r'set\((SONVELLA_\w+_URL) "([^"]+)" CACHE', read_source("cmake/settings.cmake")))


def project_version():
    return re.search(r"project\(Sonvella VERSION ([0-9.]+)", read_source("CMakeLists.txt")).group(1)


def read_desktop_entry(path):
    """The keys of a desktop entry's [Desktop Entry] group, as {key: value}."""
    entry, in_group = {}, False
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                in_group = line == "[Desktop Entry]"
            elif in_group and "=" in line and not line.startswith("#"):
                key, _, value = line.partition("=")
                entry[key.strip()] = value.strip()
    return entry


def exec_arguments(entry):
    """The Exec key split into its arguments (quoting as the desktop-entry format has it, for the
    plain and double-quoted arguments this program writes)."""
    return shlex.split(entry["Exec"].replace("\\\\", "\\"))
