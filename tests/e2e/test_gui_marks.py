#!/usr/bin/env python3
"""A song with a repeat and two endings written in the window on a virtual X server, driven
with xdotool: four measures added with clicks past the end, their notes typed with the digit
keys and the space bar, the marks chosen from the 记号 menu (反复开始 on measure 2, 第一结尾
and 反复结束 on measure 3, 第二结尾 and 终止线 on measure 4), saved with Ctrl+S and read
back with lumora-cli dump; then it plays (F5) and the cursor bar of the playback view is
watched on the screen: it must go through the first ending, back to the repeat's start and
on into the second ending.

The bar is found by comparing the top of the score surface (chord row and main melody) with
the same strip before playback: the bar inverts a 2-pixel column over the whole strip. The
screens with the bar in the first ending and back at the repeat's start are kept as
gui_marks_first_ending.png and gui_marks_repeat.png in the test's build folder."""

import json
import os
import subprocess
import tempfile
import time
import unittest

import xwd_image
from lumora_e2e import wait_until
from lumora_gui import (COLUMN, ROW, UNTITLED_CAPTION, WAIT, click, end_program, grab, key,
                        programs_from_argv, screen, start_program, wait_for_caption,
                        wait_for_change, wait_for_surface, wait_for_window, xdotool)

LUMORA = ""
CLI = ""
ARTIFACT_DIR = os.getcwd()
SAVE_DIALOG = "将歌曲存为..."
BAR = 12
MEASURES = 4
# The 记号 menu's entries, counted down from its top (separators are passed over).
REPEAT_START, REPEAT_END, FIRST_ENDING, SECOND_ENDING, FINAL_BAR = 1, 2, 5, 6, 19


class MarksSession(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        self.program = start_program([LUMORA, "--no-splash"], self.dir)

    def tearDown(self):
        end_program(self.program)
        self._dir.cleanup()

    def windows(self):
        return xdotool("search", "--onlyvisible", "--pid", str(self.program.pid)).stdout.split()

    def mark(self, downs):
        """The entry `downs` places down the 记号 menu, the third menu (after 文件 and 编辑).
        As in the editing session, the popup is seen open before the entry is chosen, and the
        keys start over when a loaded machine dropped the menu bar's keyboard mode."""
        before = set(self.windows())

        def popup():
            new = [w for w in self.windows() if w not in before]
            return new[0] if new else None

        opened = None
        for _ in range(3):
            key("alt")
            key("Right", "Right", "Down")
            try:
                opened = wait_until(popup, WAIT // 4, "the 记号 menu")
                break
            except AssertionError:
                key("Escape", "Escape")
        self.assertIsNotNone(opened, "the 记号 menu did not open")
        key(*(["Down"] * (downs - 1)), "Return")
        wait_until(lambda: opened not in self.windows(), WAIT, "the 记号 menu closed")

    def test_playback_goes_back_to_the_repeat_start(self):
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        melody = (left, top + ROW, 60 * COLUMN, ROW)

        # Each measure: a click past the end adds it (its bars stand 9 columns apart, each
        # beat a note column and an empty one); a click with no tool puts the edit cursor on
        # its first beat, and two notes are typed there.
        for k in range(MEASURES):
            before = grab(*melody)
            click(*cell(60, 1))
            wait_for_change(melody, before, f"measure {k + 1} added by a click past the end")
            before = grab(*melody)
            key("Escape")
            click(*cell(9 * k + 1, 1))
            key(str(k + 1), "space", "space", str(k + 2), "space")
            wait_for_change(melody, before, f"the notes typed into measure {k + 1}")

        # Row 4 is a line of no kind: a click there only places the edit cursor, in the
        # measure of its column, and keeps the cursor's frame out of the watched strip.
        for measure, entries in ((2, [REPEAT_START]), (3, [FIRST_ENDING, REPEAT_END]),
                                 (4, [SECOND_ENDING, FINAL_BAR])):
            click(*cell(9 * (measure - 1) + 3, 4))
            for entry in entries:
                self.mark(entry)

        saved = os.path.join(self.dir, "repeat.MUS")
        xdotool("windowfocus", "--sync", window)
        key("ctrl+s")
        dialog = wait_for_window(SAVE_DIALOG)
        xdotool("windowfocus", "--sync", dialog)
        xdotool("type", "--delay", "30", saved)
        key("Return")
        wait_for_caption(window, "Lumora---" + saved)
        dumped = subprocess.run([CLI, "dump", saved], capture_output=True, timeout=60)
        self.assertEqual(dumped.returncode, 0, dumped.stderr.decode(errors="replace"))
        song = json.loads(dumped.stdout.decode("utf-8"))
        self.assertEqual(song["structure"]["playOrder"], [1, 2, 3, 2, 4])
        bars = [c[0] for c in song["lines"][1]["cells"] if c[1] == BAR]
        self.assertEqual(len(bars), MEASURES + 1, bars)
        notes = [c[1] for c in song["lines"][1]["cells"] if 2 <= c[1] <= 8]
        self.assertEqual(notes, [2, 3, 3, 4, 4, 5, 5, 6], "the typed notes, two a measure")

        def measure_of(column):
            for index in range(MEASURES):
                if bars[index] <= column < bars[index + 1]:
                    return index + 1
            return None

        strip = (left, top, (bars[-1] + 2) * COLUMN, 2 * ROW)
        xdotool("windowfocus", "--sync", window)
        still = grab(*strip)

        def bar_column(picture):
            """The column of the cursor bar: where a column of pixels differs from the still
            strip over nearly its whole height."""
            height = len(picture)
            for x in range(strip[2]):
                changed = sum(1 for y in range(height) if abs(picture[y][x] - still[y][x]) > 64)
                if changed >= 0.9 * height:
                    return x // COLUMN
            return None

        key("F5")  # 播放
        seen = []  # the measures the bar was seen in, one entry per change
        kept = {}
        deadline = time.monotonic() + 2 * WAIT
        while time.monotonic() < deadline and self.program.poll() is None:
            width, height, rows = screen()
            picture = [[sum(rows[y][3 * x:3 * x + 3]) // 3
                        for x in range(strip[0], strip[0] + strip[2])]
                       for y in range(strip[1], strip[1] + strip[3])]
            column = bar_column(picture)
            measure = measure_of(column) if column is not None else None
            if measure is None:
                if seen and seen[-1] == 4:
                    break  # the song has ended and the view shows the score again
                continue
            if not seen or seen[-1] != measure:
                seen.append(measure)
            # The first ending on the first pass, then the repeat's start on the second.
            if measure == 3 and "first" not in kept:
                kept["first"] = column
                self.save_screen("gui_marks_first_ending.png", width, height, rows)
            if measure == 2 and "first" in kept and "repeat" not in kept:
                kept["repeat"] = column
                self.save_screen("gui_marks_repeat.png", width, height, rows)
            if measure == 4 and "repeat" in kept:
                break  # into the second ending after the repeat
        self.assertIn("first", kept, f"the bar never stood in the first ending: {seen}")
        self.assertIn("repeat", kept, f"the bar never went back to measure 2: {seen}")
        self.assertLess(kept["repeat"], kept["first"])
        # Through the first ending, back to the repeat's start, on into the second ending.
        self.assertEqual(seen[-3:], [3, 2, 4], f"measures the bar was seen in, in order: {seen}")

        key("ctrl+x")  # saved: the window closes without a question
        self.assertEqual(self.program.wait(timeout=WAIT), 0)

    @staticmethod
    def save_screen(name, width, height, rows):
        xwd_image.write_png(os.path.join(ARTIFACT_DIR, name), width, height, rows)


if __name__ == "__main__":
    LUMORA, CLI = programs_from_argv()
    unittest.main()
