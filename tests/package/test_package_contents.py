"""The Debian package as tools/package.sh makes it, unpacked with dpkg-deb into a temporary folder:
its files and control fields, and the platform's own checkers on it (desktop-file-validate,
appstreamcli, lintian; lilv's lv2ls and lv2info and lv2_validate on the LV2 bundle)."""
import glob
import os
import platform
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from package_support import (APP_ID, DEB, DESKTOP_ENTRY, ICON_SIZES, METAINFO, SCHEME_MIME_TYPE, SOURCE_DIR,
                             exec_arguments, project_version, read_desktop_entry, release_settings)

PROGRAM = "usr/bin/sonvella"
# The plug-ins, where hosts look for them.
VST3_BUNDLE = "usr/lib/vst3/Sonvella.vst3"
VST3_OBJECT = VST3_BUNDLE + "/Contents/%s-linux/Sonvella.so" % platform.machine()
LV2_BUNDLE = "usr/lib/lv2/Sonvella.lv2"
LV2_OBJECT = LV2_BUNDLE + "/libSonvella.so"
LV2_URI = "https://sonvella.app/plugins/sonvella"
# The VST3 component's class id, which JUCE derives from the manufacturer and plug-in codes: hosts
# store it in their sessions, so it never changes.
VST3_CLASS_ID = "ABCDEF019182FAEB536E766C536E7631"
EXPECTED_FILES = {
    PROGRAM,
    VST3_OBJECT,
    VST3_BUNDLE + "/Contents/Resources/moduleinfo.json",
    LV2_OBJECT,
    LV2_BUNDLE + "/manifest.ttl",
    LV2_BUNDLE + "/dsp.ttl",
    LV2_BUNDLE + "/ui.ttl",
    DESKTOP_ENTRY,
    METAINFO,
    "usr/share/man/man1/sonvella.1.gz",
    "usr/share/doc/sonvella/copyright",
    "usr/share/doc/sonvella/changelog.gz",
} | {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID) for size in ICON_SIZES}


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False, timeout=600)


def png_header(path):
    """(width, height, bit depth, colour type) from a PNG's IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(33)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", path + " is not a PNG"
    return struct.unpack(">IIBB", data[16:26])


def alpha_at(path, x, y):
    """The alpha (0 to 255) of one pixel, read by ImageMagick."""
    out = run("convert", path, "-alpha", "extract", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-").stdout
    return int(re.search(r"\((\d+)", out.strip().splitlines()[-1]).group(1))


class PACKAGE_CONTENTS_TEST(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="sonvella_deb_")
        result = run("dpkg-deb", "-x", DEB, cls.root)
        if result.returncode != 0:
            shutil.rmtree(cls.root)
            raise RuntimeError("dpkg-deb -x failed: " + result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def control(self, field):
        return run("dpkg-deb", "-f", DEB, field).stdout.strip()

    def test_it_holds_the_release_program_and_its_desktop_files_only(self):
        files = set()
        for folder, _, names in os.walk(self.root):
            files |= {os.path.relpath(os.path.join(folder, name), self.root) for name in names}
        self.assertEqual(files, EXPECTED_FILES)

        program = self.path(PROGRAM)
        self.assertEqual(os.stat(program).st_mode & 0o777, 0o755)
        self.assertNotIn(".symtab", run("readelf", "-S", "-W", program).stdout, "the program is stripped")
        # A release build: the https addresses of cmake/settings.cmake, none of the development ones.
        with open(program, "rb") as f:
            binary = f.read()
        for name, url in release_settings().items():
            self.assertTrue(url.encode() in binary, "%s %s is not in the program" % (name, url))
        self.assertFalse(b"http://127.0.0.1" in binary, "the program has a development address")

    def test_control_fields_name_the_version_section_and_every_library_the_program_needs(self):
        self.assertEqual(self.control("Package"), "sonvella")
        self.assertEqual(self.control("Version"), project_version())
        self.assertEqual(self.control("Section"), "sound")
        self.assertEqual(self.control("Architecture"), run("dpkg", "--print-architecture").stdout.strip())
        self.assertEqual(self.control("Homepage"), release_settings()["SONVELLA_WEBSITE_URL"])
        synopsis, _, long_description = self.control("Description").partition("\n")
        self.assertTrue(synopsis and len(synopsis) < 80, synopsis)
        self.assertGreater(len(long_description.split()), 20)

        depends = {d.split()[0] for d in self.control("Depends").split(", ")}
        self.assertLessEqual({"xdg-utils", "fonts-inter", "libx11-6", "libxext6"}, depends)
        # Every library the program and the plug-ins link, looked up on this machine, is among the
        # dependencies.
        needed = {library for binary in (PROGRAM, VST3_OBJECT, LV2_OBJECT)
                  for library in re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", self.path(binary)).stdout)}
        self.assertIn("libcurl.so.4", needed)
        for library in needed:
            owners = run("dpkg", "-S", "*/" + library).stdout
            packages = {line.split(":")[0] for line in owners.splitlines()}
            self.assertTrue(packages & depends, "%s (from %s) is not a dependency" % (library, packages))

    def test_the_plug_ins_are_release_builds_with_their_identities_where_hosts_look(self):
        for binary in (VST3_OBJECT, LV2_OBJECT):
            with self.subTest(binary=binary):
                path = self.path(binary)
                # Shared objects a host loads: stripped, not executable, fully read-only relocations.
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o644)
                self.assertNotIn(".symtab", run("readelf", "-S", "-W", path).stdout)
                self.assertIn("BIND_NOW", run("readelf", "-d", path).stdout)
                with open(path, "rb") as f:
                    binary_bytes = f.read()
                for name, url in release_settings().items():
                    self.assertTrue(url.encode() in binary_bytes, "%s %s is not in %s" % (name, url, binary))
                self.assertFalse(b"http://127.0.0.1" in binary_bytes, "%s has a development address" % binary)

        # The VST3 module's description names the class id that never changes.
        with open(self.path(VST3_BUNDLE + "/Contents/Resources/moduleinfo.json"), encoding="utf-8") as f:
            moduleinfo = f.read()
        self.assertRegex(moduleinfo, r'"CID": "%s",\s*"Category": "Audio Module Class",\s*"Name": "Sonvella"' % VST3_CLASS_ID)

        # lilv finds the LV2 plug-in in the unpacked /usr/lib/lv2 under its URI.
        env = dict(os.environ, LV2_PATH=self.path("usr/lib/lv2"))
        listed = subprocess.run(["lv2ls"], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(listed.stdout.split(), [LV2_URI], listed.stderr)
        info = subprocess.run(["lv2info", LV2_URI], env=env, capture_output=True, text=True, timeout=60)
        print("lv2info:", info.stdout + info.stderr)
        self.assertEqual(info.returncode, 0)
        self.assertIn("Name:              Sonvella", info.stdout)
        self.assertIn("Binary:            file://" + self.path(LV2_OBJECT), info.stdout)

    def test_the_lv2_bundle_passes_its_validator(self):
        bundle = self.path(LV2_BUNDLE)
        result = run("lv2_validate", *sorted(os.path.join(bundle, name) for name in os.listdir(bundle) if name.endswith(".ttl")))
        print("lv2_validate:", result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0)
        self.assertIn("Found 0 errors", result.stdout + result.stderr)
        self.assertNotRegex(result.stdout + result.stderr, r"(?m)^(error|warning):")

    def test_a_hosts_vst3_scanner_loads_the_vst3_module(self):
        # Steinberg's validator is neither in JUCE's copy of the VST3 SDK nor a Debian package; the
        # scanner Ardour runs on every VST3 module before loading it is.
        scanner = glob.glob("/usr/lib/ardour*/ardour-vst3-scanner")
        if not scanner:
            self.skipTest("no VST3 scanner installed (Debian package ardour)")
        with tempfile.TemporaryDirectory(prefix="sonvella_vst3_scan_") as home:
            env = dict(os.environ, HOME=home, LD_LIBRARY_PATH=os.path.dirname(scanner[0]))
            result = subprocess.run([scanner[0], "-f", "-v", self.path(VST3_BUNDLE)], env=env, capture_output=True,
                                    text=True, timeout=300)
        print("VST3 scanner:", result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0)
        self.assertIn("Found Plugin: Sonvella", result.stdout + result.stderr)
        self.assertRegex(result.stdout + result.stderr,
                         r'<VST3Info uid="%s" name="Sonvella" vendor="Sonvella" category="Fx" version="%s"'
                         % (VST3_CLASS_ID, re.escape(project_version())))
        self.assertRegex(result.stdout + result.stderr, r'n_inputs="2" n_outputs="2" .*n_midi_inputs="1" n_midi_outputs="1"')

    def test_desktop_entry_passes_its_validator_and_names_what_the_package_holds(self):
        path = self.path(DESKTOP_ENTRY)
        result = run("desktop-file-validate", path)
        print("desktop-file-validate:", result.stdout + result.stderr or "no remarks")
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        entry = read_desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Sonvella")
        self.assertEqual(entry["Comment"], "Real-time music intelligence.")
        self.assertTrue(entry["GenericName"])
        self.assertEqual(exec_arguments(entry), ["sonvella", "%u"])
        self.assertTrue(os.path.isfile(self.path("usr/bin/" + exec_arguments(entry)[0])))
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["Categories"], "AudioVideo;Audio;Music;")
        self.assertEqual(entry["MimeType"], SCHEME_MIME_TYPE + ";")
        # The X class JUCE gives the window (the installed-package test reads it off the window).
        self.assertEqual(entry["StartupWMClass"], "Sonvella")
        self.assertNotIn("NoDisplay", entry)

    def test_icons_are_the_application_image_at_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = self.path("usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
                # 8-bit RGBA, transparent around the rounded tile and opaque in its middle.
                self.assertEqual(png_header(icon), (size, size, 8, 6))
                self.assertEqual(alpha_at(icon, 0, 0), 0)
                self.assertEqual(alpha_at(icon, size // 2, size // 2), 255)

    def test_metainfo_passes_its_validator_and_describes_this_release(self):
        path = self.path(METAINFO)
        result = run("appstreamcli", "validate", "--no-net", "--explain", path)
        print("appstreamcli validate:", result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0)
        self.assertFalse(re.findall(r"^[EW]: .*", result.stdout, re.MULTILINE))

        component = ET.parse(path).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("name"), "Sonvella")
        self.assertEqual(component.findtext("launchable"), os.path.basename(DESKTOP_ENTRY))
        self.assertEqual(component.findtext("provides/mediatype"), SCHEME_MIME_TYPE)
        website = release_settings()["SONVELLA_WEBSITE_URL"]
        self.assertEqual(component.findtext("url[@type='homepage']"), website)
        self.assertIsNotNone(component.find("content_rating[@type='oars-1.1']"))
        self.assertEqual(component.find("releases/release").get("version"), project_version())

        # The screenshots the README and the documents show, published under the website, each at its
        # real size.
        shown = ""
        for document in ["README.md"] + sorted(glob.glob(os.path.join("docs", "*.md"), root_dir=SOURCE_DIR)):
            with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as f:
                shown += f.read()
        shots = component.findall("screenshots/screenshot")
        self.assertEqual(shots[0].get("type"), "default")
        for shot in shots:
            image = shot.find("image")
            name = image.text.rpartition("/")[2]
            with self.subTest(screenshot=name):
                self.assertEqual(image.text, website + "/screenshots/" + name)
                local = os.path.join(SOURCE_DIR, "docs", "screenshots", name)
                self.assertIn("screenshots/" + name, shown)
                width, height = png_header(local)[:2]
                self.assertEqual((image.get("width"), image.get("height")), (str(width), str(height)))
                self.assertTrue(shot.findtext("caption"))

    def test_lintian_finds_no_errors_or_warnings(self):
        result = run("lintian", "--display-info", "--pedantic", DEB)
        print("lintian:", result.stdout + result.stderr)
        self.assertFalse(re.findall(r"^[EW]: .*", result.stdout, re.MULTILINE))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
