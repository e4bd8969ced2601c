#!/usr/bin/env python3
"""A song with a repeat and two endings written in the window on a virtual X server, driven
with xdotool: eight measures added with clicks past the end, their notes typed with the digit
keys and the space bar, the marks chosen from the 记号 menu (反复开始 on measure 2, 第一结尾
and 反复结束 on measure 7, 第二结尾 and 终止线 on measure 8), saved with Ctrl+S and read
back with lumora-cli dump. Then it plays (F5), and the playback view is watched on the
screen: the page turns on the first pass, and when the first ending ends the view goes back
to the page with the repeat's start, the cursor bar on it, and on into the second ending.

What the window shows is read off the screen: the top of the score surface (chord row and
main melody, 50 columns wide) is matched against lumora-cli render-png of the whole song to
find the first column shown, and the cursor bar is the column of pixels that differs over
nearly the whole strip. The screens with the bar in the first ending and back at the
repeat's start are kept as gui_marks_first_ending.png and gui_marks_repeat.png in the
test's build folder."""

import json
import os
import subprocess
import tempfile
import time
import unittest

import xwd_image
from lumora_e2e import wait_until
from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, UNTITLED_CAPTION, WAIT, click, end_program,
                        grab, key, programs_from_argv, region, save_untitled, screen,
                        start_program, wait_for_caption, wait_for_change, wait_for_surface,
                        wait_for_window, xdotool)

LUMORA = ""
CLI = ""
BAR = 12
MEASURES = 8
WIDTH = 9  # columns from one bar to the next in a 4/4 measure of quarters
PAGE = 50  # columns of one page of the playback view
STRIP = (PAGE * COLUMN, 2 * ROW)
# The 记号 menu's entries, counted down from its top (separators are passed over).
REPEAT_START, REPEAT_END, FIRST_ENDING, SECOND_ENDING, FINAL_BAR = 1, 2, 5, 6, 19


def differing(a, b, rows, limit):
    """How many pixels of the given rows of two pictures differ by more than a quarter of
    the gray scale, counted up to `limit`."""
    count = 0
    for y in rows:
        count += sum(1 for p, q in zip(a[y], b[y]) if abs(p - q) > 64)
        if count > limit:
            break
    return count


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

    def cli(self, *args):
        result = subprocess.run([CLI, *args], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result.stdout

    def test_playback_view_goes_back_to_the_repeat_start(self):
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        melody = (left, top + ROW, 100 * COLUMN, ROW)

        # Each measure: a click past the end with a note tool adds it; a click with no
        # tool puts the edit cursor on its first beat, and two notes are typed there.
        for k in range(MEASURES):
            before = grab(*melody)
            key("0")
            click(*cell(100, 1))
            wait_for_change(melody, before, f"measure {k + 1} added by a click past the end")
            before = grab(*melody)
            key("Escape")
            click(*cell(WIDTH * k + 1, 1))
            key(str(k % 6 + 1), "space", str(k % 6 + 2), "space")
            wait_for_change(melody, before, f"the notes typed into measure {k + 1}")

        # Row 4 is a line of no kind: a click there only places the edit cursor, in the
        # measure of its column, and keeps the cursor's frame out of the watched strip.
        for measure, entries in ((2, [REPEAT_START]), (7, [FIRST_ENDING, REPEAT_END]),
                                 (8, [SECOND_ENDING, FINAL_BAR])):
            click(*cell(WIDTH * (measure - 1) + 3, 4))
            for entry in entries:
                self.mark(entry)

        saved = os.path.join(self.dir, "repeat.MUS")
        save_untitled(window, saved)
        song = json.loads(self.cli("dump", saved))
        self.assertEqual(song["structure"]["playOrder"], [1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 8])
        bars = [c[0] for c in song["lines"][1]["cells"] if c[1] == BAR]
        self.assertEqual(bars, [WIDTH * k for k in range(MEASURES + 1)])
        notes = [c[1] for c in song["lines"][1]["cells"] if 2 <= c[1] <= 8]
        self.assertEqual(notes, [d for k in range(MEASURES) for d in (k % 6 + 2, k % 6 + 3)],
                         "the typed notes, two a measure")

        def measure_of(column):
            for index in range(MEASURES):
                if bars[index] <= column < bars[index + 1]:
                    return index + 1
            return None

        # The whole song as the view draws it, one picture wide; a page from column s is
        # the part of it from pixel 12 s on.
        whole = os.path.join(self.dir, "whole.png")
        self.cli("render-png", saved, whole, "--size",
                 f"{(bars[-1] + PAGE + 1) * COLUMN}x{STRIP[1]}")
        wide = xwd_image.read_png(whole)[2]
        sampled = range(0, STRIP[1], 5)
        # A page with the bar on it differs from the picture in 2 pixels a row; a few more
        # are allowed for marks drawn at a page's edge.
        same_page = 6 * len(sampled)

        def page_at(start):
            return [row[COLUMN * start:COLUMN * start + STRIP[0]] for row in wide]

        def page_of(strip, hint):
            """The first column of the page the strip shows: the last one while it still
            matches, else the best match of all (none while a page is being shown)."""
            if differing(strip, page_at(hint), sampled, same_page) <= same_page:
                return hint, page_at(hint)
            best, best_start = 4 * same_page, None
            for start in range(bars[-1] + 1):
                off = differing(strip, page_at(start), sampled, best)
                if off < best:
                    best, best_start = off, start
            return (best_start, page_at(best_start)) if best_start is not None else (None, None)

        def bar_column(strip, page):
            """The column of the cursor bar: where a column of pixels differs from the
            page over nearly the whole strip."""
            for x in range(STRIP[0]):
                changed = sum(1 for y in range(STRIP[1]) if abs(strip[y][x] - page[y][x]) > 64)
                if changed >= 0.9 * STRIP[1]:
                    return x // COLUMN
            return None

        xdotool("windowfocus", "--sync", window)
        key("F5")  # 播放
        seen = []  # (page start, measure of the bar), one entry per change
        kept = {}
        start = 0
        deadline = time.monotonic() + 2 * WAIT
        while time.monotonic() < deadline and self.program.poll() is None:
            width, height, rows = screen()
            strip = region(rows, left, top, *STRIP)
            found, page = page_of(strip, start)
            if found is None:
                continue  # a page caught while it is being shown
            start = found
            column = bar_column(strip, page)
            if column is None:
                continue
            measure = measure_of(start + column)
            if not seen or seen[-1] != (start, measure):
                seen.append((start, measure))
            if measure == 7 and "first" not in kept:
                kept["first"] = start
                self.save_screen("gui_marks_first_ending.png", width, height, rows)
            if measure == 2 and "first" in kept and "repeat" not in kept:
                kept["repeat"] = start
                self.save_screen("gui_marks_repeat.png", width, height, rows)
            if measure == 8 and "repeat" in kept:
                break  # into the second ending after the repeat

        measures = [m for _, m in seen]
        self.assertIn("first", kept, f"the bar never stood in the first ending: {seen}")
        self.assertIn("repeat", kept, f"the bar never went back to measure 2: {seen}")
        self.assertGreater(kept["first"], bars[1],
                           f"the first ending is on a page after the repeat's start: {seen}")
        self.assertLessEqual(kept["repeat"], bars[1],
                             f"the view went back to the page of the repeat's start: {seen}")
        self.assertEqual(measures[-1], 8, f"the second ending was reached: {seen}")
        self.assertEqual([m for m in measures if m in (2, 7, 8)][-3:], [7, 2, 8],
                         f"pages and measures the bar was seen in, in order: {seen}")

        key("ctrl+x")  # saved: the window closes without a question
        self.assertEqual(self.program.wait(timeout=WAIT), 0)

    @staticmethod
    def save_screen(name, width, height, rows):
        xwd_image.write_png(os.path.join(ARTIFACT_DIR, name), width, height, rows)


if __name__ == "__main__":
    LUMORA, CLI = programs_from_argv()
    unittest.main()
