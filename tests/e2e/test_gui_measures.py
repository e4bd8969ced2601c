#!/usr/bin/env python3
"""Measures copied and pasted as a user does it, on a virtual X server driven with xdotool:
three measures typed, the first two selected with a click and a Shift+click, Ctrl+C, the
edit cursor put on the last bar, Ctrl+V, Ctrl+S; lumora-cli dump finds the two measures
twice. A second lumora then pastes the same measures from the X clipboard into its own
new song. The screen after the paste is kept as gui_measures.png in the test's build folder."""

import json
import os
import subprocess
import tempfile
import unittest

from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, UNTITLED_CAPTION, WAIT, click, end_program,
                        grab, key, programs_from_argv, save_untitled, screen, start_program,
                        wait_for_caption, wait_for_change, wait_for_surface, wait_for_window,
                        xdotool)

LUMORA = ""
CLI = ""


class MeasuresSession(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            end_program(program)
        self._dir.cleanup()

    def start(self):
        self.programs.append(start_program([LUMORA, "--no-splash"], self.dir))
        window = wait_for_window(UNTITLED_CAPTION, program=self.programs[-1])
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        def melody_row():
            return left, top + ROW, 60 * COLUMN, ROW

        return window, cell, melody_row

    def save(self, window, name):
        saved = os.path.join(self.dir, name)
        save_untitled(window, saved)
        dumped = subprocess.run([CLI, "dump", saved], capture_output=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr.decode(errors="replace"))
        lines = json.loads(dumped.stdout.decode("utf-8"))["lines"]
        return [c[1] for c in lines[1]["cells"] if 2 <= c[1] <= 8]

    def test_copy_two_measures_and_paste_them_at_the_end_and_in_another_window(self):
        window, cell, melody_row = self.start()

        # Three measures (bars at columns 0, 9, 18, 27) opening with 1, 2 and 3: a click
        # past the end with the digit key's tool adds one, a click on its first column writes
        # the note.
        for digit, first in (("1", 1), ("2", 10), ("3", 19)):
            before = grab(*melody_row())
            key(digit)
            click(*cell(40, 1))
            click(*cell(first, 1))
            key("Escape")  # no tool: clicks only place the cursor from here on
            wait_for_change(melody_row(), before, f"the measure opening with {digit}")

        # Measure 1 with a click, measure 2 with a Shift+click: the band shows over them.
        click(*cell(3, 1))
        before = grab(*melody_row())
        xdotool("mousemove", "--sync", *map(str, cell(12, 1)))
        xdotool("keydown", "shift", "click", "1", "keyup", "shift")
        wait_for_change(melody_row(), before, "the selection band over measures 1 and 2")
        key("ctrl+c")

        # Ctrl+End takes the cursor to the song's end: the paste goes after the last measure.
        key("ctrl+End")
        before = grab(*melody_row())
        key("ctrl+v")
        wait_for_change(melody_row(), before, "the pasted measures after the last bar")
        screen(os.path.join(ARTIFACT_DIR, "gui_measures.png"))
        self.assertEqual(self.save(window, "song.MUS"), [2, 3, 4, 2, 3])

        # Another lumora takes the measures from the X clipboard, which the first still holds.
        other, _, other_row = self.start()
        before = grab(*other_row())
        key("ctrl+v")
        wait_for_change(other_row(), before, "the measures pasted into the second window")
        self.assertEqual(self.save(other, "other.MUS"), [2, 3])


if __name__ == "__main__":
    LUMORA, CLI = programs_from_argv()
    unittest.main()
