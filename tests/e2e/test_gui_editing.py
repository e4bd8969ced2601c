#!/usr/bin/env python3
"""A user's session with lumora on a virtual X server, driven with xdotool: a melody typed
into the main melody, a lyrics line with words, the automatic chords and drums from the
功能 menu, Ctrl+S into a new file; the saved song is read back with lumora-cli dump. The
screen at the end is kept as gui_editing.png in the test's build folder."""

import json
import os
import subprocess
import tempfile
import unittest

from lumora_e2e import wait_until
from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, UNTITLED_CAPTION, WAIT, click, end_program,
                        grab, key, programs_from_argv, save_untitled, screen, start_program,
                        wait_for_caption, wait_for_change, wait_for_surface, wait_for_window,
                        xdotool)

LUMORA = ""
CLI = ""


class EditingSession(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        self.program = start_program([LUMORA, "--no-splash"], self.dir)

    def tearDown(self):
        end_program(self.program)
        self._dir.cleanup()

    def windows(self):
        """The program's windows on the screen: the main window, and an open menu's popup."""
        return xdotool("search", "--onlyvisible", "--pid", str(self.program.pid)).stdout.split()

    def menu(self, downs):
        """The entry `downs` places down the 功能 menu (the fifth menu, after 文件, 编辑, 记号 and
        视图).
        The menu's popup window is seen open before its entry is chosen, and gone after. A
        loaded machine has been seen to drop the menu bar's keyboard mode after a lone Alt;
        then the keys start over."""
        before = set(self.windows())

        def popup():
            new = [w for w in self.windows() if w not in before]
            return new[0] if new else None

        opened = None
        for _ in range(3):
            key("alt")
            key("Right", "Right", "Right", "Right", "Down")
            try:
                opened = wait_until(popup, WAIT // 4, "the 功能 menu")
                break
            except AssertionError:
                key("Escape", "Escape")
        self.assertIsNotNone(opened, "the 功能 menu did not open")
        key(*(["Down"] * (downs - 1)), "Return")
        wait_until(lambda: opened not in self.windows(), WAIT, "the 功能 menu closed")

    def test_write_a_song_and_save_it(self):
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        def view_rows(first, count=1):
            return left, top + ROW * first, 60 * COLUMN, ROW * count

        # A click past the end with a note tool (the rest, key 0) adds a measure; the
        # melody 1 2 3 5 goes onto its four beats.
        before = grab(*view_rows(1))
        key("0")
        click(*cell(5, 1))
        key("Escape")
        wait_for_change(view_rows(1), before, "the measure added by a click past the end")
        before = grab(*view_rows(1))
        click(*cell(1, 1))
        key("1", "space", "2", "space", "3", "space", "5", "space")
        wait_for_change(view_rows(1), before, "the typed melody on the main melody row")

        # Line 3 of the grid (score line 2) becomes a lyrics line: its kind cell, then the list.
        # The list, the lyric box and its words change the song when their keys are handled,
        # before the next click or key is taken.
        click(left - 100, top + 2 * ROW + ROW * 3 // 4)
        key("Down", "Down", "Down")
        click(*cell(3, 2))  # the lyric box over the measure
        key("ctrl+a")
        xdotool("type", "--delay", "80", "xiao")
        key("Tab")  # the box loses the focus and its words go into the line

        before = grab(*view_rows(0))
        self.menu(1)  # 自动配置和弦
        wait_for_change(view_rows(0), before, "the chords of 自动配置和弦 on the chord row")
        before = grab(*view_rows(3, 4))
        self.menu(2)  # 自动配置打击乐器
        wait_for_change(view_rows(3, 4), before, "the drum line of 自动配置打击乐器")

        saved = os.path.join(self.dir, "song.MUS")
        save_untitled(window, saved)
        screen(os.path.join(ARTIFACT_DIR, "gui_editing.png"))
        self.assertTrue(os.path.exists(saved), "Ctrl+S wrote no file")

        dumped = subprocess.run([CLI, "dump", saved], capture_output=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr.decode(errors="replace"))
        song = json.loads(dumped.stdout.decode("utf-8"))
        lines = song["lines"]
        melody = [(c[0], c[1]) for c in lines[1]["cells"] if 2 <= c[1] <= 8]
        self.assertEqual([note for _, note in melody], [2, 3, 4, 6])
        self.assertEqual(lines[2]["shuxing"], "歌词")
        # The word flows onto the measure's first note, after its opening bar: whole among
        # the syllables, its first letter in the line's text.
        self.assertTrue(lines[2]["geci"].startswith("\u3000ｘ\u3000"), lines[2]["geci"])
        self.assertEqual([(w["column"], w["text"]) for w in lines[2].get("syllables", [])],
                         [(1, "xiao")])
        chords = [c for c in lines[0]["cells"] if c[1] not in (0, 1, 12)]
        self.assertTrue(chords, "no chord was written")
        drums = [line for line in lines if line["shuxing"] == "打击乐器"]
        self.assertEqual(len(drums), 1)
        self.assertTrue(any(c[2] != 0 for c in drums[0]["cells"]), "the drum line has no pattern")

        # Saved: 退出, the last entry of 文件, closes the window without a question.
        key("alt")
        key("Down", "Up", "Return")
        self.assertEqual(self.program.wait(timeout=WAIT), 0)


if __name__ == "__main__":
    LUMORA, CLI = programs_from_argv()
    unittest.main()
