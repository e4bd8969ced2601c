#!/usr/bin/env python3
"""What the user chooses for a printed sheet: the song information under the title
(lumora-cli edit --subtitle/--words/--music/--arranger, shown by dump), the lines printed
(export-pdf --lines), measures per line and digit size. Read back with pdftotext; pages at
300 dpi go to $LUMORA_SHEET_PICTURES, when set, to be looked at."""

import glob
import os
import tempfile

from lumora_e2e import WorkDir, main, run_cli, run_json
from test_sheets import poppler

MEASURES = 16
WORDS = "好一朵美"  # one word on each note of the first measure
INFO = {"subtitle": "江苏民歌", "words": "佚名", "music": "何仿", "arranger": "编者"}
INTERNAL_NAMES = ("自动配置低声部", "配器风格声部")


def cli_ok(*args):
    result = run_cli(*args)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]}: {result.stderr.decode(errors='replace')}")
    return result


class SheetChoices(WorkDir):
    """A 16-measure song in F with lyrics, arranged in the style POP1: chords on line 0, the
    melody on 1, words on 2, drums on 3, the generated bass on 4 and strings on 5."""

    @classmethod
    def setUpClass(cls):
        cls._song_dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-sheet-choices-")
        cls.song = os.path.join(cls._song_dir.name, "song.MUS")
        writes = []
        for m in range(MEASURES):
            for beat in range(4):
                writes += ["--write", f"1:{9 * m + 1 + 2 * beat}:{(3 * m + 2 * beat) % 7 + 2}:0"]
        cli_ok("new", "--title", "茉莉花", "--key", "F", "-o", cls.song)
        cli_ok("edit", cls.song, "-o", cls.song, *writes, "--kind", "2:歌词",
               "--lyrics", f"2:1:{WORDS}", "--style", "POP1",
               *[arg for key, text in INFO.items() for arg in (f"--{key}", text)])
        cls.lines = run_json(cls(), "dump", cls.song)["lines"]

    @classmethod
    def tearDownClass(cls):
        cls._song_dir.cleanup()

    def pdf_text(self, name, *options):
        pdf = self.path(name)
        result = run_cli("export-pdf", self.song, pdf, *options)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return pdf, poppler("pdftotext", "-enc", "UTF-8", "-layout", pdf, "-")

    def test_the_song_is_arranged_as_the_cases_expect(self):
        kinds = [(line["shuxing"], line["name"]) for line in self.lines[:6]]
        self.assertEqual(kinds, [("和声", "和声部"), ("主旋律", "主旋律"), ("歌词", ""),
                                 ("打击乐器", ""), ("旋律", INTERNAL_NAMES[0]),
                                 ("旋律", INTERNAL_NAMES[1])])

    def test_song_information_is_kept_dumped_and_printed_under_the_title(self):
        self.assertEqual(run_json(self, "dump", self.song)["info"], INFO)
        cleared = self.path("cleared.MUS")
        cli_ok("edit", self.song, "-o", cleared, "--subtitle", "", "--music", "")
        self.assertEqual(run_json(self, "dump", cleared)["info"],
                         {"words": "佚名", "arranger": "编者"})
        plain = self.path("plain.MUS")
        cli_ok("new", "-o", plain)
        self.assertNotIn("info", run_json(self, "dump", plain))

        _, text = self.pdf_text("info.pdf")
        heading = text.splitlines()
        self.assertIn("茉莉花", heading[0])
        self.assertIn("江苏民歌", heading[1])
        for credit in ("作词：佚名", "作曲：何仿", "编曲：编者"):
            self.assertIn(credit, text)

    def test_unchecked_lines_are_left_out(self):
        # What each choice must print and must not: the line names, the words, a chord name.
        bass, strings, drums, words, chord = "低音", "弦乐", "打击乐器", "好", "Am"
        cases = (
            ((), (bass, strings, words, chord), (drums,)),
            (("--lines", "0,1,2"), (words, chord), (bass, strings, drums)),
            (("--lines", "1,4"), (bass,), (strings, drums, words, chord)),
            (("--lines", "1,3,5"), (drums, strings), (bass, words, chord)),
        )
        folder = os.environ.get("LUMORA_SHEET_PICTURES") or self.path("pictures")
        os.makedirs(folder, exist_ok=True)
        for old in glob.glob(os.path.join(folder, "choice-*.png")):
            os.remove(old)
        for options, shown, hidden in cases:
            with self.subTest(options=options):
                pdf, text = self.pdf_text("lines.pdf", *options)
                for item in shown:
                    self.assertIn(item, text)
                for item in hidden:
                    self.assertNotIn(item, text)
                for internal in INTERNAL_NAMES:
                    self.assertNotIn(internal, text)
                name = "all" if not options else options[1].replace(",", "-")
                poppler("pdftoppm", "-r", "300", "-png", pdf,
                        os.path.join(folder, f"choice-{name}"))
        self.assertTrue(glob.glob(os.path.join(folder, "choice-0-1-2-*.png")))

    def test_measures_per_system_put_the_bar_numbers_where_lines_begin(self):
        # Bar numbers open every line of music but the first; notes are digits 0..7 and the
        # heading's numbers stand inside longer words, so any number past 7 is a bar number.
        for count, large in (("3", False), ("4", True)):
            with self.subTest(count=count, large=large):
                options = ["--measures-per-system", count]
                if large:
                    options += ["--digit-size", "large"]
                _, text = self.pdf_text("measures.pdf", *options)
                numbers = {int(word) for word in text.split() if word.isdigit() and int(word) > 7}
                step = int(count)
                self.assertEqual(numbers, {n for n in range(1 + step, MEASURES + 1, step) if n > 7})

    def test_bad_choices_are_usage_errors(self):
        out = self.path("never.pdf")
        for options in (["--lines", "21"], ["--lines", ""], ["--lines", "1,x"],
                        ["--measures-per-system", "1"], ["--measures-per-system", "9"],
                        ["--digit-size", "huge"]):
            with self.subTest(options=options):
                result = run_cli("export-pdf", self.song, out, *options)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertFalse(os.path.exists(out))
        result = run_cli("edit", self.song, "-o", out, "--subtitle", "两行\n文字")
        self.assertEqual(result.returncode, 2)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    main()
