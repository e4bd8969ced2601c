#!/usr/bin/env python3
"""Marks on notes drawn: a song of sixteen measures with lyrics, and a copy that has every mark
in its last two measures (fermata, breath, staccato, accent, tenuto, trill, dynamics, both
hairpins and a slur across a bar), written with lumora-cli edit. The score view (render-png)
and the printed pages (export-pdf) of both are compared: the marks add ink where they stand and
leave the rest as it was. A third copy has grace notes before three notes of those measures.
Pictures of the view at 100 %, 200 % and 300 %, the pages at 300 dpi and the graced PDF go to
$LUMORA_NOTE_MARK_PICTURES, when set, to be looked at."""

import os
import shutil
import tempfile

from lumora_e2e import WorkDir, main, run_cli
from test_render_png import ink, read_png
from test_sheets import poppler, read_pgm

MEASURES = ["1 2 3 5", "6 5 3 2", "1 3 2 1", "5 6 5 -", "3 5 6 1", "6 5 3 5", "2 3 2 1",
            "2 - - -", "5 3 5 6", "1 6 5 3", "2 1 2 3", "5 - - -", "6 1 6 5", "3 5 2 3",
            "1' 2 3 5", "6 5 3 2"]
# Quarter notes stand two columns apart, measure m (from 0) at 9 m + 1. The fermata of the
# first marked note stands over its octave dot.
FIRST = 9 * 14 + 1
N = [FIRST + 2 * b for b in range(4)] + [FIRST + 9 + 2 * b for b in range(4)]
MARKS = ["--mark", f"1:{N[0]}:fermata", "--dynamic", f"1:{N[0]}:p",
         "--dynamic", f"1:{N[1]}:cresc", "--mark", f"1:{N[1]}:staccato",
         "--mark", f"1:{N[2]}:accent", "--mark", f"1:{N[3]}:tenuto", "--mark", f"1:{N[3]}:breath",
         "--dynamic", f"1:{N[4]}:f", "--mark", f"1:{N[4]}:trill",
         "--slur", f"1:{N[3]}:{N[6]}", "--dynamic", f"1:{N[5]}:dim",
         "--dynamic", f"1:{N[7]}:pp", "--mark", f"1:{N[7]}:fermata"]
# Grace notes before three notes of the last measures: one short, two with a sharp and an
# octave dot, four with dots under and over and both accidentals.
GRACES = ["--grace", f"1:{N[1]}:/5", "--grace", f"1:{N[2]}:#4'6", "--grace", f"1:{N[5]}:1,2#3b5'"]
# The view scrolled to measure 13: columns 117 and on, 12 pixels each at 100 %.
HSCROLL = 117
ROW_TOP, ROW_HEIGHT = 80, 70  # the main melody's row at 100 %


def check(result, what):
    if result.returncode != 0:
        raise AssertionError(f"{what}: {result.stderr.decode(errors='replace')}")


class NoteMarksDrawn(WorkDir):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-note-marks-")
        folder = cls._dir.name
        cls.plain = os.path.join(folder, "plain.MUS")
        cls.marked = os.path.join(folder, "marked.MUS")
        check(run_cli("new", "--title", "记号", "-o", cls.plain), "new")
        check(run_cli("edit", cls.plain, "-o", cls.plain, "--insert-measures", "end:15"),
              "measures")
        check(run_cli("edit", cls.plain, "-o", cls.plain, "--text",
                      "1:" + " | ".join(MEASURES) + " |"), "notes")
        # Four words to each of the last three measures.
        words = [arg for m, text in enumerate(("夜来风雨", "声花落知", "多少春眠"))
                 for arg in ("--lyrics", f"2:{FIRST + 9 * (m - 1)}:{text}")]
        check(run_cli("edit", cls.plain, "-o", cls.plain, "--kind", "2:歌词", *words), "words")
        check(run_cli("edit", cls.plain, "-o", cls.marked, *MARKS), "marks")
        cls.graced = os.path.join(folder, "graced.MUS")
        check(run_cli("edit", cls.plain, "-o", cls.graced, *GRACES), "graces")
        cls.pictures = os.environ.get("LUMORA_NOTE_MARK_PICTURES")
        if cls.pictures:
            shutil.rmtree(cls.pictures, ignore_errors=True)
            os.makedirs(cls.pictures)

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def keep(self, path):
        if self.pictures:
            shutil.copy(path, self.pictures)

    def view(self, song, zoom, name):
        out = self.path(name)
        scale = zoom // 100
        result = run_cli("render-png", song, out, "--zoom", str(zoom), "--hscroll", str(HSCROLL),
                         "--size", f"{360 * scale}x{240 * scale}")
        check(result, "render-png")
        self.assertEqual(result.stderr, b"")
        return read_png(out)[2], out

    def test_the_view_draws_the_marks_at_their_notes_and_nothing_else_changes(self):
        for zoom in (100, 200):
            s = zoom // 100
            marked, out = self.view(self.marked, zoom, f"view-marked-{zoom}.png")
            plain, _ = self.view(self.plain, zoom, f"view-plain-{zoom}.png")
            self.keep(out)
            column = lambda col: (col - HSCROLL) * 12 * s  # noqa: E731
            # Left of the first marked note the pictures are the same, pixel for pixel.
            untouched = column(N[0]) - 4 * s
            self.assertEqual([row[:untouched] for row in marked], [row[:untouched] for row in plain])
            # Over the first note: the fermata; under it: the p, above the lyrics' row.
            x = range(column(N[0]), column(N[0]) + 12 * s)
            over = range((ROW_TOP - 8) * s, (ROW_TOP + 12) * s)
            under = range((ROW_TOP + 37) * s, (ROW_TOP + ROW_HEIGHT) * s)
            for band, what in ((over, "over"), (under, "under")):
                cut = lambda rows: [rows[y][x.start:x.stop] for y in band]  # noqa: E731
                self.assertGreater(ink(cut(marked)), ink(cut(plain)) + 3 * s, (zoom, what))
            # The lyrics' row keeps its place: the words are the same pixels.
            words = range((ROW_TOP + ROW_HEIGHT) * s, (ROW_TOP + 2 * ROW_HEIGHT) * s)
            self.assertEqual(ink(marked, words), ink(plain, words), zoom)

    def test_pages_at_300_dpi_print_the_marks_and_keep_the_systems_without_them(self):
        inks = {}
        for name, song in (("marked", self.marked), ("plain", self.plain)):
            pdf = self.path(f"{name}.pdf")
            check(run_cli("export-pdf", song, pdf), "export-pdf")
            poppler("pdftoppm", "-r", "300", "-png", "-f", "1", "-l", "1", pdf,
                    self.path(f"{name}-page"))
            if name == "marked":
                self.keep(self.path("marked-page-1.png"))
            poppler("pdftoppm", "-r", "50", "-gray", "-f", "1", "-l", "1", pdf, self.path(name))
            inks[name] = read_pgm(self.path(f"{name}-1.pgm"))
        width, height, marked = inks["marked"]
        _, _, plain = inks["plain"]
        # The marks stand in the last system: the heading and the systems before it are the
        # same pixels, and the page has more ink.
        self.assertEqual(marked[:width * height // 5], plain[:width * height // 5])
        black = lambda pixels: sum(1 for gray in pixels if gray < 128)  # noqa: E731
        self.assertGreater(black(marked), black(plain) + 40)

    def test_the_pdf_holds_the_dynamics_and_the_trill_as_text(self):
        pdf = self.path("marked.pdf")
        check(run_cli("export-pdf", self.marked, pdf), "export-pdf")
        words = poppler("pdftotext", "-raw", pdf, "-").split()
        for text in ("p", "f", "pp", "tr"):
            self.assertIn(text, words)
        plain_pdf = self.path("plain.pdf")
        check(run_cli("export-pdf", self.plain, plain_pdf), "export-pdf")
        plain_words = poppler("pdftotext", "-raw", plain_pdf, "-").split()
        for text in ("pp", "tr"):
            self.assertNotIn(text, plain_words)

    def test_grace_notes_stand_small_to_the_upper_left_of_their_notes_on_the_view(self):
        for zoom in (100, 300):
            s = zoom // 100
            graced, out = self.view(self.graced, zoom, f"view-graced-{zoom}.png")
            plain, _ = self.view(self.plain, zoom, f"view-plain-{zoom}.png")
            self.keep(out)
            column = lambda col: (col - HSCROLL) * 12 * s  # noqa: E731
            # Left of the first group the pictures are the same, pixel for pixel.
            untouched = column(N[1]) - 10 * s
            self.assertEqual([row[:untouched] for row in graced], [row[:untouched] for row in plain])
            # Each group adds ink over the white column before its note, level with the top of
            # the note's digit; under the digits and in the lyrics' row nothing changes.
            for note in (N[1], N[2], N[5]):
                x = range(column(note) - 6 * s, column(note))
                above = range((ROW_TOP + 2) * s, (ROW_TOP + 16) * s)
                cut = lambda rows: [rows[y][x.start:x.stop] for y in above]  # noqa: E731
                self.assertGreater(ink(cut(graced)), ink(cut(plain)) + 4 * s, (zoom, note))
            below = range((ROW_TOP + 40) * s, (ROW_TOP + 2 * ROW_HEIGHT) * s)
            self.assertEqual([graced[y] for y in below], [plain[y] for y in below], zoom)

    def test_grace_notes_are_printed_in_the_last_system_only(self):
        inks = {}
        for name, song in (("graced", self.graced), ("plain", self.plain)):
            pdf = self.path(f"{name}.pdf")
            check(run_cli("export-pdf", song, pdf), "export-pdf")
            if name == "graced":
                self.keep(pdf)
                poppler("pdftoppm", "-r", "300", "-png", "-f", "1", "-l", "1", pdf,
                        self.path("graced-page"))
                self.keep(self.path("graced-page-1.png"))
            poppler("pdftoppm", "-r", "50", "-gray", "-f", "1", "-l", "1", pdf, self.path(name))
            inks[name] = read_pgm(self.path(f"{name}-1.pgm"))
        width, height, graced = inks["graced"]
        _, _, plain = inks["plain"]
        self.assertEqual(graced[:width * height // 5], plain[:width * height // 5])
        black = lambda pixels: sum(1 for gray in pixels if gray < 128)  # noqa: E731
        self.assertGreater(black(graced), black(plain) + 15)
        # The small digits are text: seven more digits on the page than without them.
        text = lambda name: poppler("pdftotext", "-raw", self.path(f"{name}.pdf"), "-")  # noqa: E731
        digits = {name: sum(c.isdigit() for c in text(name)) for name in ("graced", "plain")}
        self.assertEqual(digits["graced"], digits["plain"] + 7)


if __name__ == "__main__":
    main()
