#!/usr/bin/env python3
"""Playback with page turns, then an edit with the mouse, on a virtual X server: a song of
30 measures of eighth notes in 2/4 at 200 beats a minute plays (F5, 播放) until the view
has turned to its second page, stops (F6, 停止), and a click with the note tool "5" on the
main melody must write into the measure the window shows under the pointer. The saved song
is read back with lumora-cli dump.

What the window shows is read off the screen: the top of the score surface (chord row and
main melody, one page of 50 columns wide) is compared with lumora-cli render-png of the
same song from each page's first column. The screen at the click is kept as
gui_playback.png in the test's build folder."""

import json
import os
import subprocess
import tempfile
import unittest
import wave

import xwd_image
from lumora_e2e import wait_until
from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, WAIT, click, difference, end_program, grab, key,
                        programs_from_argv, screen, start_program, wait_for_file_change,
                        wait_for_surface, wait_for_window, xdotool)

LUMORA = ""
CLI = ""

MEASURES = 30
PAGE = 50  # columns from one page of the playback view to the next
BAR = 12
# The compared strip: one page wide, the chord row and the main melody high.
STRIP = (PAGE * COLUMN, 2 * ROW)
# The cursor bar is 2 pixels wide over the strip's height; two different pages differ in
# thousands of pixels.
BAR_PIXELS = 2 * STRIP[1]


def run(testcase, *args):
    result = subprocess.run([CLI, *args], capture_output=True, timeout=60)
    testcase.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
    return result.stdout


def melody_measures(song):
    """The main melody as (opening bar column, cells with columns counted from that bar)
    per measure."""
    found = []
    for column, note, attr in song["lines"][1]["cells"]:
        if note == BAR:
            found.append((column, []))
        elif found:
            found[-1][1].append((column - found[-1][0], note, attr))
    return found[:-1]  # the closing bar line opens no measure


class PlaybackThenEdit(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        self.song = os.path.join(self.dir, "long.MUS")
        run(self, "new", "--time", "2/4", "-o", self.song)
        # Measure k: four eighth notes at its columns 1, 2, 4 and 5, the closing bar at 7. The
        # first pair is degree k mod 7 + 1, the second degree k div 7 + 1, so that no two
        # measures, and no two pages, look alike.
        ops = ["--tempo", "200"]
        for k in range(MEASURES):
            bar = 7 * k
            ops += ["--write", "1:10000:0:0"]  # past the end: one more measure
            for offset, degree in ((1, k % 7), (2, k % 7), (4, k // 7), (5, k // 7)):
                ops += ["--write", f"1:{bar + offset}:{degree + 2}:1"]
        run(self, "edit", self.song, "-o", self.song, *ops)
        with open(self.song, "rb") as f:
            self.original_bytes = f.read()
        self.original = json.loads(run(self, "dump", self.song))
        self.program = None

    def tearDown(self):
        if self.program is not None:
            end_program(self.program)
        self._dir.cleanup()

    def test_click_after_page_turns_writes_where_the_window_shows(self):
        self.program = start_program([LUMORA, "--no-splash", self.song], self.dir)
        self.page_turns_then_click()

    def test_the_same_on_the_synthesisers_sample_clock(self):
        """Through the embedded synthesiser's file driver, where playback runs on the audio
        thread and reaches the window through its notices; the sound is written to a file."""
        if not any(os.path.isfile(f"/usr/share/sounds/sf2/{name}")
                   for name in ("FluidR3_GM.sf2", "TimGM6mb.sf2", "default-GM.sf2")):
            self.skipTest("no General MIDI SoundFont installed")
        played = os.path.join(self.dir, "played.wav")
        self.program = start_program([LUMORA, "--no-splash", self.song], self.dir, {
            "LUMORA_MIDI_OUT": "fluidsynth", "LUMORA_AUDIO_DRIVER": "file",
            "LUMORA_AUDIO_FILE": played})
        self.page_turns_then_click()
        with wave.open(played, "rb") as sound:
            frames = sound.readframes(sound.getnframes())
        self.assertGreater(len(frames), 0)
        self.assertTrue(any(frames), "the played notes are in the file")

    def pages(self):
        """render-png of the strip from the first column of every page."""
        end = self.original["header"]["EndColumn"]
        pictures = {}
        for start in range(0, end, PAGE):
            out = os.path.join(self.dir, f"page{start}.png")
            run(self, "render-png", self.song, out, "--hscroll", str(start),
                "--size", f"{STRIP[0]}x{STRIP[1]}")
            pictures[start] = xwd_image.read_png(out)[2]
        return pictures

    def page_turns_then_click(self):
        pages = self.pages()
        window = wait_for_window("Lumora2004版---" + self.song, program=self.program)
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        def shown():
            """(page start the strip looks most like, pixels that differ from it)."""
            strip = grab(left, top, *STRIP)
            scores = sorted((difference(strip, picture), start)
                            for start, picture in pages.items())
            return scores[0][1], scores[0][0]

        def turned_with_bar():
            page, off = shown()
            return page if page > 0 and off >= BAR_PIXELS // 2 else None

        def without_bar():
            page, off = shown()
            return (page,) if off < BAR_PIXELS // 4 else None

        # A press on row 4 (line 4, which has no kind) gives the score the keyboard focus and
        # changes nothing; the edit cursor's frame goes with it, out of the compared strip.
        click(*cell(10, 4))
        wait_until(lambda: shown() == (0, 0), WAIT, "the song's first page before playback")

        key("F5")  # 播放
        # The page has turned and the bar has been drawn on the new page since: whatever
        # picture the stop leaves, it has no bar.
        turned = wait_until(turned_with_bar, WAIT, "a page turn, then the cursor bar on it")
        key("F6")  # 停止
        key("5")  # the note tool 5
        (seen,) = wait_until(without_bar, WAIT, "the stopped view: a page without the bar")
        scroll = turned  # playback stopped on the page it had turned to
        screen(os.path.join(ARTIFACT_DIR, "gui_playback.png"))

        # Click on the first note of the first measure that opens 10 columns or more into
        # what the window shows.
        measures = melody_measures(self.original)
        target = next(i for i, (bar, _) in enumerate(measures) if bar >= seen + 10)
        column = measures[target][0] + 1 - seen
        click(*cell(column, 1))
        key("ctrl+s")
        wait_for_file_change(self.song, self.original_bytes)

        saved = json.loads(run(self, "dump", self.song))
        after = melody_measures(saved)
        self.assertEqual(len(after), len(measures), "measures of the saved main melody")
        changed = [i for i, (old, new) in enumerate(zip(measures, after)) if old[1] != new[1]]
        self.assertEqual(
            changed, [target],
            f"measures (from 0) changed by a click on view column {column} of the main melody "
            f"while the window showed the score from column {seen}, where that is column "
            f"{seen + column} in measure {target}; the scroll bar stood at {scroll}")
        self.assertIn((1, 6, 0), after[target][1], "a quarter note 5 at the clicked column")

        self.assertEqual(seen, scroll, "after the stop the window shows the page from column "
                                       f"{seen}, while the scroll bar stands at {scroll}")

        key("ctrl+x")  # saved: the window closes without a question
        self.assertEqual(self.program.wait(timeout=WAIT), 0)


if __name__ == "__main__":
    LUMORA, CLI = programs_from_argv()
    unittest.main()
