#!/usr/bin/env python3
"""lumora-cli render-png: the score view of a song as a PNG picture, read back with a PNG
decoder of the tests' own (xwd_image.read_png), row by row of the view."""

import os
import tempfile
import unittest

from lumora_e2e import WorkDir, main, run_cli
from xwd_image import read_png

SIZE = (640, 360)
# View row r starts at 70 r + 10 pixels: the chord row, the melody, then lines 2 and up.
CHORD_ROW = range(10, 80)
MELODY_ROW = range(80, 150)
LINE2_ROW = range(150, 220)
LOWER_ROWS = range(220, SIZE[1])


def ink(rows, band=None):
    """Pixels at least half black, in the rows of `band` (all rows by default)."""
    chosen = rows if band is None else [rows[y] for y in band]
    return sum(1 for row in chosen for gray in row if gray < 128)


class RenderPng(WorkDir):
    """A song with a melody, automatic chords and a lyrics line on line 2, drawn as pictures."""

    @classmethod
    def setUpClass(cls):
        cls._song_dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-song-")
        cls.song = os.path.join(cls._song_dir.name, "song.MUS")
        degrees = [[1, 3, 5, 5], [4, 6, 1, 4], [5, 7, 2, 5], [6, 1, 3, 6]]
        writes = [arg for m, measure in enumerate(degrees) for beat, degree in enumerate(measure)
                  for arg in ("--write", f"1:{9 * m + 1 + 2 * beat}:{degree + 1}:0")]
        for args in (("new", "-o", cls.song),
                     ("edit", cls.song, "-o", cls.song, *writes, "--write", "1:3:4:0x11",
                      "--kind", "2:歌词", "--lyrics", "2:1:春眠不觉晓", "--auto-chords")):
            result = run_cli(*args)
            if result.returncode != 0:
                raise AssertionError(f"{args}: {result.stderr.decode(errors='replace')}")

    @classmethod
    def tearDownClass(cls):
        cls._song_dir.cleanup()

    def render(self, *options, name="view.png"):
        out = self.path(name)
        result = run_cli("render-png", self.song, out, *options)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, b"")
        return read_png(out)

    def test_every_row_in_use_is_drawn_and_the_rest_stays_white(self):
        width, height, rows = self.render("--size", f"{SIZE[0]}x{SIZE[1]}")
        self.assertEqual((width, height), SIZE)
        for name, band in (("chord", CHORD_ROW), ("melody", MELODY_ROW), ("lyrics", LINE2_ROW)):
            self.assertGreater(ink(rows, band), 50, f"{name} row")
        self.assertEqual(ink(rows, LOWER_ROWS), 0)

    def test_default_surface_is_1280_by_720(self):
        width, height, rows = self.render()
        self.assertEqual((width, height), (1280, 720))
        self.assertGreater(ink(rows), 500)

    def test_horizontal_scroll_moves_the_score_by_whole_columns(self):
        _, _, base = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", name="base.png")
        _, _, scrolled = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--hscroll", "2")
        width = SIZE[0]

        # The melody and lyrics rows; a chord row's pattern name that begins left of the view
        # is not drawn at all, so that row does not simply move.
        def matches(shift):
            return all(scrolled[y][:width - shift] == base[y][shift:]
                       for y in (*MELODY_ROW, *LINE2_ROW))

        shifts = [shift for shift in range(1, 60) if matches(shift)]
        # Two columns of one width: the same shift for every row, and an even one.
        self.assertEqual(len(shifts), 1, shifts)
        self.assertEqual(shifts[0] % 2, 0)

    def test_scrolling_past_the_song_leaves_the_view_blank(self):
        _, _, rows = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--hscroll", "5000")
        self.assertEqual(ink(rows), 0)

    def test_vertical_scroll_moves_lines_2_and_up_only(self):
        _, _, base = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", name="base.png")
        _, _, scrolled = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--vscroll", "1")
        for band in (CHORD_ROW, MELODY_ROW):
            self.assertEqual([scrolled[y] for y in band], [base[y] for y in band])
        # Row 2 now shows line 3, which is not in use.
        self.assertEqual(ink(scrolled, LINE2_ROW), 0)

    def test_zoom_200_draws_every_row_twice_as_tall(self):
        _, _, base = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", name="base.png")
        _, _, big = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--zoom", "200")

        def inked_rows(rows, band):
            return [y for y in band if any(gray < 128 for gray in rows[y])]

        # The melody's ink, from its octave dot to the bar lines' feet, is twice as tall and
        # starts twice as far down.
        melody = inked_rows(base, MELODY_ROW)
        doubled = inked_rows(big, range(2 * MELODY_ROW.start, 2 * MELODY_ROW.stop))
        self.assertEqual(doubled[0], 2 * melody[0])
        self.assertAlmostEqual(doubled[-1] - doubled[0], 2 * (melody[-1] - melody[0]), delta=2)
        # The lyrics of line 2 stand in row 2, 300 pixels down.
        self.assertGreater(ink(big, range(2 * LINE2_ROW.start, SIZE[1])), 50)
        # The same level twice is the same picture; 100 is the picture without the option.
        _, _, again = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--zoom", "200",
                                  name="again.png")
        self.assertEqual(again, big)
        _, _, actual = self.render("--size", f"{SIZE[0]}x{SIZE[1]}", "--zoom", "100",
                                   name="actual.png")
        self.assertEqual(actual, base)

    def test_usage_errors_exit_2_and_write_nothing(self):
        out = self.path("never.png")
        for options in (["--hscroll", "10001"], ["--hscroll", "-1"], ["--vscroll", "17"],
                        ["--size", "640"], ["--size", "0x100"], ["--size", "axb"],
                        ["--vscroll"], ["extra.png"], ["--zoom", "175"], ["--zoom", "50"],
                        ["--zoom", "x"]):
            with self.subTest(options=options):
                result = run_cli("render-png", self.song, out, *options)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertIn(b"Usage:", result.stderr)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(run_cli("render-png", self.song).returncode, 2)

    def test_unreadable_song_exits_1(self):
        out = self.path("never.png")
        not_a_song = self.write("text.MUS", b"not a song file at all")
        for song in (self.path("missing.MUS"), not_a_song):
            with self.subTest(song=song):
                result = run_cli("render-png", song, out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"lumora-cli render-png: ", result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_unwritable_picture_exits_1(self):
        result = run_cli("render-png", self.song, self.path("no/such/folder/view.png"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"lumora-cli render-png: ", result.stderr)


if __name__ == "__main__":
    main()
