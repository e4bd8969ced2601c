#!/usr/bin/env python3
"""Structure marks shown and printed: a song with a pickup, repeats (one of three passes and
two that meet as :‖:), endings 1.3. and 2., a double and a final bar, Segno, Coda, To Coda,
Fine and D.C. al Fine, made with lumora-cli new and edit. Its PDF is read back with
pdftotext; pictures of its pages at 300 dpi and of the score view at 100 % and 200 % go to
$LUMORA_MARK_PICTURES, when set, to be looked at."""

import json
import os
import shutil
import tempfile

from lumora_e2e import WorkDir, main, run_cli, run_json
from test_render_png import ink, read_png
from test_sheets import page_count, poppler, read_pgm

BAR, REST = 12, 1
# The melody after its pickup of one quarter: degrees, 0 for a rest.
MELODY = [[5], [1, 1, 3, 5], [6, 6, 5, 3], [2, 3, 2, 1], [2, 5, 5, 0], [2, 2, 7, 1],
          [3, 3, 2, 1], [6, 6, 5, 5], [3, 2, 1, 6], [5, 6, 1, 2], [3, 2, 1, 0], [5, 3, 2, 1],
          [1, 1, 1, 0]]
# Measures as shown, the pickup being 0.
MARKS = ["--jump", "1:segno", "--repeat", "1:4:3", "--ending", "3:4:1,3", "--ending", "5:5:2",
         "--repeat", "6:7", "--repeat", "8:9", "--jump", "9:tocoda", "--jump", "10:fine",
         "--barline", "10:double", "--jump", "11:dcalfine", "--jump", "12:coda",
         "--barline", "12:final"]
LAST_MEASURE = len(MELODY) - 1
# At 100 % the main melody's row starts at y 80; the marks stand in the 36 pixels above it,
# below the chord names and playing patterns of the chord row.
MARK_BAND = range(44, 80)


def check(result, what):
    if result.returncode != 0:
        raise AssertionError(f"{what}: {result.stderr.decode(errors='replace')}")


def dump(song):
    result = run_cli("dump", song)
    check(result, "dump")
    return json.loads(result.stdout.decode("utf-8"))


class MarksShown(WorkDir):
    @classmethod
    def setUpClass(cls):
        cls._song_dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-marks-")
        folder = cls._song_dir.name
        cls.song = os.path.join(folder, "marks.MUS")
        cls.plain = os.path.join(folder, "plain.MUS")
        check(run_cli("new", "--title", "记号", "-o", cls.song), "new")
        # A new song's one empty measure counts among those inserted after it.
        check(run_cli("edit", cls.song, "-o", cls.song, "--insert-measures",
                      f"end:{len(MELODY)}", "--pickup", "1"), "measures and pickup")
        cells = dump(cls.song)["lines"][1]["cells"]
        bars = [col for col, note, _ in cells if note == BAR]
        writes = []
        for m, degrees in enumerate(MELODY):
            rests = [col for col, note, _ in cells if bars[m] < col < bars[m + 1] and note == REST]
            writes += [arg for col, degree in zip(rests, degrees) if degree
                       for arg in ("--write", f"1:{col}:{degree + 1}:0")]
        check(run_cli("edit", cls.song, "-o", cls.song, *writes, "--auto-chords"), "notes")
        check(run_cli("edit", cls.song, "-o", cls.song, *MARKS), "marks")
        # The same song with every mark taken off again but the pickup.
        check(run_cli("edit", cls.song, "-o", cls.plain, "--clear-marks", f"1:{LAST_MEASURE}"),
              "plain copy")
        cls.pictures = os.environ.get("LUMORA_MARK_PICTURES")
        if cls.pictures:
            shutil.rmtree(cls.pictures, ignore_errors=True)
            os.makedirs(cls.pictures)

    @classmethod
    def tearDownClass(cls):
        cls._song_dir.cleanup()

    def keep(self, path):
        if self.pictures:
            shutil.copy(path, self.pictures)

    def test_the_song_has_every_mark(self):
        structure = run_json(self, "dump", self.song)["structure"]
        self.assertEqual(structure["pickup"], 96)
        marks = {m["number"]: m["marks"] for m in structure["measures"]}
        self.assertEqual(marks[4], {"repeatEnd": 3, "ending": "1.3."})
        self.assertEqual(marks[5], {"ending": "2."})
        self.assertEqual(marks[12], {"coda": True, "barline": "final"})
        # The copy without marks keeps its pickup and nothing else.
        plain = run_json(self, "dump", self.plain)["structure"]
        self.assertEqual([m["marks"] for m in plain["measures"]], [{"length": 96}])

    def test_pdf_prints_the_jumps_endings_and_passes_as_text(self):
        pdf = self.path("marks.pdf")
        check(run_cli("export-pdf", self.song, pdf), "export-pdf")
        self.assertEqual(page_count(pdf), 1)
        text = poppler("pdftotext", "-layout", pdf, "-")
        for words in ("To Coda", "Fine", "D.C. al Fine", "1.3.", "2.", "×3"):
            self.assertIn(words, text)
        plain_pdf = self.path("plain.pdf")
        check(run_cli("export-pdf", self.plain, plain_pdf), "export-pdf")
        plain_text = poppler("pdftotext", "-layout", plain_pdf, "-")
        for words in ("Coda", "Fine", "D.C.", "1.3.", "×3"):
            self.assertNotIn(words, plain_text)

    def test_pages_at_300_dpi_for_a_look_and_the_marks_add_ink(self):
        pdf = self.path("marks.pdf")
        check(run_cli("export-pdf", self.song, pdf), "export-pdf")
        poppler("pdftoppm", "-r", "300", "-png", pdf, self.path("marks-page"))
        page = self.path("marks-page-1.png")
        self.assertGreater(os.path.getsize(page), 10000)
        self.keep(page)
        plain_pdf = self.path("plain.pdf")
        check(run_cli("export-pdf", self.plain, plain_pdf), "export-pdf")
        inks = []
        for name, source in (("marks", pdf), ("plain", plain_pdf)):
            poppler("pdftoppm", "-r", "50", "-gray", source, self.path(name))
            _, _, pixels = read_pgm(self.path(f"{name}-1.pgm"))
            inks.append(sum(1 for gray in pixels if gray < 128))
        self.assertGreater(inks[0], inks[1] + 100)

    def test_score_view_shows_the_marks_above_the_main_melody_at_100_and_200(self):
        for zoom in (100, 200):
            scale = zoom // 100
            band = range(MARK_BAND.start * scale, MARK_BAND.stop * scale)
            inks = []
            for name, song in (("marks", self.song), ("plain", self.plain)):
                out = self.path(f"view-{name}-{zoom}.png")
                result = run_cli("render-png", song, out, "--zoom", str(zoom),
                                 "--size", f"{1400 * scale}x{200 * scale}")
                check(result, "render-png")
                self.assertEqual(result.stderr, b"")
                _, _, rows = read_png(out)
                inks.append(ink(rows, band))
                if name == "marks":
                    self.keep(out)
            # Brackets, jumps and signs in the band; without the marks it stays white.
            self.assertGreater(inks[0], 100 * scale, zoom)
            self.assertEqual(inks[1], 0, zoom)


if __name__ == "__main__":
    main()
