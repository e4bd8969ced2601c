#!/usr/bin/env python3
"""A user's session with lumora on a virtual X server, driven with xdotool: a melody typed
into the main melody, a lyrics line with words, the automatic chords and drums from the
功能 menu, Ctrl+S into a new file; the saved song is read back with lumora-cli dump. The
screen at the end is kept as gui_editing.png in the test's build folder."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import xwd_image

LUMORA = ""
CLI = ""
ARTIFACT_DIR = os.getcwd()
CAPTION = "Lumora---无标题.MUS"

COLUMN = 12  # pixels of one score column with the score font
ROW = 70  # pixels of one view row


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def settle(seconds=0.4):
    time.sleep(seconds)


def screen(path_png=None):
    with tempfile.NamedTemporaryFile(suffix=".xwd") as dump:
        subprocess.run(["xwd", "-root", "-silent"], stdout=dump, check=True, timeout=30)
        dump.flush()
        width, height, rows = xwd_image.read_xwd(dump.name)
    if path_png:
        xwd_image.write_png(path_png, width, height, rows)
    return width, height, rows


def find_surface(width, height, rows):
    """The top-left corner of the score surface, found from the opening bar line of the
    main melody: the leftmost tall black stroke. Its picture starts 93 pixels below the
    surface's top (row 1, the top margin and half a digit) and 5 pixels right of its left."""
    def dark(x, y):
        r, g, b = rows[y][3 * x:3 * x + 3]
        return r + g + b < 240

    for x in range(width // 2):
        run = 0
        for y in range(60, height - 40):
            run = run + 1 if dark(x, y) else 0
            if run >= 40:
                return x - 5, y - run + 1 - 93
    return None


def click(x, y):
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "1")
    settle()


def keys(*names):
    for name in names:
        xdotool("key", name)
        time.sleep(0.08)
    settle()


class EditingSession(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        env = dict(os.environ)
        env.update({"HOME": self.dir, "LUMORA_MIDI_OUT": "null",
                    # The Windows style walks the menu bar with Alt and the arrow keys.
                    "QT_STYLE_OVERRIDE": "windows"})
        self.program = subprocess.Popen([LUMORA, "--no-splash"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.program.stderr.close()
        self._dir.cleanup()

    def menu(self, downs):
        """The entry `downs` places down the 功能 menu (the third menu, after 文件 and 编辑)."""
        keys("alt")
        keys("Right", "Right", *(["Down"] * downs), "Return")
        settle(0.6)

    def test_write_a_song_and_save_it(self):
        window = None
        for _ in range(100):
            found = xdotool("search", "--onlyvisible", "--name", f"^{CAPTION}$").stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.2)
        self.assertIsNotNone(window, "no main window")
        settle(1.0)
        xdotool("windowfocus", "--sync", window)
        origin = find_surface(*screen())
        self.assertIsNotNone(origin, "the score surface is not found")
        left, top = origin

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        # A click past the end adds a measure; the melody 1 2 3 5 goes onto its four beats.
        click(*cell(5, 1))
        click(*cell(1, 1))
        keys("1", "space", "space", "2", "space", "space", "3", "space", "space", "5", "space")

        # Line 3 of the grid (score line 2) becomes a lyrics line: its kind cell, then the list.
        click(left - 100, top + 2 * ROW + ROW * 3 // 4)
        keys("Down", "Down", "Down")
        click(*cell(3, 2))  # the lyric box over the measure
        keys("ctrl+a")
        xdotool("type", "--delay", "80", "xiao")
        keys("Tab")  # the box loses the focus and its words go into the line

        self.menu(1)  # 自动配置和弦
        self.menu(2)  # 自动配置打击乐器

        saved = os.path.join(self.dir, "song.MUS")
        xdotool("windowfocus", "--sync", window)
        keys("ctrl+s")
        settle(1.0)
        xdotool("type", "--delay", "30", saved)
        keys("Return")
        for _ in range(50):
            if os.path.exists(saved):
                break
            time.sleep(0.2)
        settle(0.5)
        screen(os.path.join(ARTIFACT_DIR, "gui_editing.png"))
        self.assertTrue(os.path.exists(saved), "Ctrl+S wrote no file")

        dumped = subprocess.run([CLI, "dump", saved], capture_output=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr.decode(errors="replace"))
        song = json.loads(dumped.stdout.decode("utf-8"))
        lines = song["lines"]
        melody = [(c[0], c[1]) for c in lines[1]["cells"] if 2 <= c[1] <= 8]
        self.assertEqual([note for _, note in melody], [2, 3, 4, 6])
        self.assertEqual(lines[2]["shuxing"], "歌词")
        self.assertTrue(lines[2]["geci"].startswith("ｘｉａｏ"), lines[2]["geci"])
        chords = [c for c in lines[0]["cells"] if c[1] not in (0, 1, 12)]
        self.assertTrue(chords, "no chord was written")
        drums = [line for line in lines if line["shuxing"] == "打击乐器"]
        self.assertEqual(len(drums), 1)
        self.assertTrue(any(c[2] != 0 for c in drums[0]["cells"]), "the drum line has no pattern")

        # Saved: 退出, the last entry of 文件, closes the window without a question.
        self.assertEqual(xdotool("getwindowname", window).stdout.strip(), "Lumora---" + saved)
        keys("alt")
        keys("Down", "Up", "Return")
        self.assertEqual(self.program.wait(timeout=20), 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-lumora PATH-TO-lumora-cli [unittest options]")
    LUMORA = sys.argv.pop(1)
    CLI = sys.argv.pop(1)
    for tool in ("xdotool", "xwd"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/setup installs it)")
    unittest.main()
