#!/usr/bin/env python3
"""The Debian package: cpack builds it from the build tree, dpkg-deb lists and unpacks it, and
the shipped desktop file and MIME type pass desktop-file-validate and update-mime-database."""

import configparser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CPACK = ""
BUILD_DIR = ""
VERSION = ""

MIME_TYPE = "application/x-lumora-song"
RUNTIME_PACKAGES = {
    "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6printsupport6", "qt6-translations-l10n",
    "libfluidsynth3", "libasound2", "timgm6mb-soundfont", "fonts-arphic-uming", "fonts-dejavu-core",
}


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120, **kwargs)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="lumora-package-")
        cls.dir = cls._dir.name
        # -B keeps the package and CPack's staging out of the build tree.
        made = run(CPACK, "-G", "DEB", "-B", cls.dir,
                   "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"))
        if made.returncode != 0:
            cls._dir.cleanup()
            raise AssertionError(f"cpack failed:\n{made.stdout}{made.stderr}")
        debs = [name for name in os.listdir(cls.dir) if name.endswith(".deb")]
        if len(debs) != 1:
            cls._dir.cleanup()
            raise AssertionError(f"cpack made {debs}, not one .deb")
        cls.deb_name = debs[0]
        cls.deb = os.path.join(cls.dir, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            cls._dir.cleanup()
            raise AssertionError(f"dpkg-deb -x failed: {unpacked.stderr}")

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def field(self, name):
        result = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def shipped(self, path):
        return os.path.join(self.root, path)

    def test_control_fields_and_file_name(self):
        self.assertEqual(self.field("Package"), "lumora")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "sound")
        arch = self.field("Architecture")
        self.assertEqual(arch, run("dpkg", "--print-architecture").stdout.strip())
        # The name the README tells users to install.
        self.assertEqual(self.deb_name, f"lumora_{VERSION}_{arch}.deb")
        depends = {entry.split("(")[0].strip() for entry in self.field("Depends").split(",")}
        self.assertLessEqual(RUNTIME_PACKAGES, depends)

    def test_contents(self):
        listing = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        modes = {}
        for line in listing.stdout.splitlines():
            fields = line.split()
            modes[fields[-1].removeprefix(".")] = fields[0]
        for program in ("/usr/bin/lumora", "/usr/bin/lumora-cli", "/usr/libexec/lumora/lumora-cli-media"):
            self.assertIn(program, modes)
            self.assertTrue(modes[program].startswith("-rwxr-xr-x"), f"{program}: {modes[program]}")
        for data in ("/usr/share/doc/lumora/guide.html",
                     "/usr/share/doc/lumora/images/style-pop1.png",
                     "/usr/share/applications/lumora.desktop",
                     "/usr/share/mime/packages/lumora.xml",
                     "/usr/share/icons/hicolor/scalable/apps/lumora.svg",
                     "/usr/share/icons/hicolor/256x256/apps/lumora.png"):
            self.assertIn(data, modes)
            self.assertTrue(modes[data].startswith("-rw-r--r--"), f"{data}: {modes[data]}")

    def test_desktop_entry(self):
        desktop = self.shipped("usr/share/applications/lumora.desktop")
        validated = run("desktop-file-validate", desktop)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        self.assertEqual(validated.stdout + validated.stderr, "")

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        group = entry["Desktop Entry"]
        self.assertEqual(group["Name"], "Lumora")
        self.assertEqual(group["Name[zh_CN]"], "简谱音乐")
        self.assertEqual(group["Exec"], "lumora %f")
        self.assertIn(MIME_TYPE, group["MimeType"].split(";"))
        # The icon name must be what the theme folders hold.
        self.assertTrue(os.path.isfile(self.shipped(
            f"usr/share/icons/hicolor/scalable/apps/{group['Icon']}.svg")))
        self.assertTrue(os.path.isfile(self.shipped(
            f"usr/share/icons/hicolor/256x256/apps/{group['Icon']}.png")))

    def test_png_icon_is_256_pixels(self):
        with open(self.shipped("usr/share/icons/hicolor/256x256/apps/lumora.png"), "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(head[12:16], b"IHDR")
        self.assertEqual(struct.unpack(">II", head[16:24]), (256, 256))

    def test_mime_database_takes_the_song_type(self):
        mime = os.path.join(self.dir, "mime")
        shutil.copytree(self.shipped("usr/share/mime"), mime)
        updated = run("update-mime-database", mime)
        self.assertEqual(updated.returncode, 0, updated.stderr)
        with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
            globs = {tuple(line.strip().split(":")[1:3]) for line in f if not line.startswith("#")}
        self.assertIn((MIME_TYPE, "*.MUS"), globs)
        self.assertIn((MIME_TYPE, "*.mus"), globs)
        with open(os.path.join(mime, MIME_TYPE + ".xml"), encoding="utf-8") as f:
            self.assertIn('<comment xml:lang="zh_CN">简谱音乐文件</comment>', f.read())

    def test_packaged_cli_runs(self):
        tables = run(self.shipped("usr/bin/lumora-cli"), "tables")
        self.assertEqual(tables.returncode, 0, tables.stderr)
        self.assertEqual(json.loads(tables.stdout)["InstrumentNames"][0], "1 钢琴(壮丽的)")
        # A command that draws is handed to the companion in ../libexec/lumora.
        drawn = run(self.shipped("usr/bin/lumora-cli"), "render-png", "--help")
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        self.assertIn("--zoom", drawn.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-cpack BUILD-DIR VERSION [unittest options]")
    CPACK, BUILD_DIR, VERSION = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
