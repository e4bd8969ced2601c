#!/usr/bin/env python3
"""lumora-cli export-pdf and export-pages: engraved sheets of a whole song, read back with
poppler-utils (pdfinfo, pdftotext, pdffonts, pdfimages, pdftoppm) and a PNG decoder of the
tests' own. Pictures of the pages at 300 dpi go to $LUMORA_SHEET_PICTURES, when set, to be
looked at."""

import glob
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

import lumora_e2e
from lumora_e2e import WorkDir, main, run_cli, run_json
from test_cli import run_on_terminal
from test_render_png import ink, read_png

MEASURES = 72
TITLE = "好一朵茉莉花"
# A measure's eight columns each: a word under each of its four notes.
LYRICS = ("好一朵美", "芬芳满枝")  # one word on each note of a measure
TIE, TRIPLET, BAR = 0x20, 0x40, 12
SHARP, FLAT, NATURAL, DOT, DASH = 9, 10, 11, 13, 14
A4_AT_50_DPI = (413, 585)
# The page number stands in the lowest tenth of a page; a page with music has ink above it.
FOOT = 0.9


def poppler(tool, *args):
    path = shutil.which(tool)
    if path is None:
        raise AssertionError(f"{tool} (Debian's poppler-utils) is needed")
    result = subprocess.run([path, *args], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"{tool} {args}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8", errors="replace")


def page_count(pdf):
    return int(re.search(r"^Pages:\s+(\d+)", poppler("pdfinfo", pdf), re.M).group(1))


def read_pgm(path):
    """(width, height, bytes) of a binary grey PGM as pdftoppm writes it."""
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, maxval, pixels = data.split(maxsplit=4)
    if magic != b"P5" or maxval != b"255":
        raise AssertionError(f"{path}: not an 8-bit grey PGM")
    return int(width), int(height), pixels


def files_of(folder):
    """The folder's entries by name: a file as the digest of its bytes, a folder as None."""
    return {name: None if os.path.isdir(os.path.join(folder, name))
            else folder_contents_of_file(os.path.join(folder, name))
            for name in os.listdir(folder)}


def folder_contents_of_file(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def folder_contents(folder):
    """The folder's files by name, as digests of their bytes."""
    contents = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = hashlib.sha256(f.read()).hexdigest()
    return contents


def file_size_limit(size):
    """For preexec_fn: files of the child cannot grow beyond size bytes, as on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class Sheets(WorkDir):
    """A song in F with chords, lyrics, a drum line, octave dots above and below, a dotted note,
    a dash, a sharp, a flat and a natural, a tie over a bar line and a triplet, long enough for
    several pages."""

    @classmethod
    def setUpClass(cls):
        cls._song_dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-sheets-")
        folder = cls._song_dir.name
        cls.song = os.path.join(folder, "song.MUS")
        writes = []
        for m in range(MEASURES):
            for beat, attr in enumerate((0, 0x10, 0x90, 0)):
                writes += ["--write", f"1:{9 * m + 1 + 2 * beat}:{(m + beat) % 7 + 2}:{attr}"]
        # Edits that widen a measure go last and from the end backwards, so that the columns
        # of the measures before them stay where the quarter notes put them.
        edits = [*writes, "--kind", "2:歌词", "--kind", "3:打击乐器",
                 "--lyrics", f"2:1:{LYRICS[0]}", "--lyrics", f"2:10:{LYRICS[1]}",
                 "--tool", "Y3LianYin", "--keys", "3 F", "--cursor", f"1:{9 * 60 + 3}", "--apply",
                 "--write", f"1:{9 * 51 + 3}:{DOT}:0", "--write", f"1:{9 * 50 + 3}:{DASH}:0",
                 "--tool", "YLianYin", "--cursor", f"1:{9 * 40 + 7}", "--apply",
                 "--write", f"1:{9 * 34 + 2}:{NATURAL}:0", "--write", f"1:{9 * 32 + 2}:{FLAT}:0",
                 "--write", f"1:{9 * 30 + 2}:{SHARP}:0", "--auto-chords", "--auto-drums"]
        for args in (("new", "--title", TITLE, "--key", "F", "-o", cls.song),
                     ("edit", cls.song, "-o", cls.song, *edits)):
            result = run_cli(*args)
            if result.returncode != 0:
                raise AssertionError(f"{args[0]}: {result.stderr.decode(errors='replace')}")
        cls.pdf = os.path.join(folder, "song.pdf")
        result = run_cli("export-pdf", cls.song, cls.pdf)
        if result.returncode != 0 or result.stderr:
            raise AssertionError(f"export-pdf: {result.stderr.decode(errors='replace')}")
        cls.pages = page_count(cls.pdf)
        cls.text = poppler("pdftotext", "-enc", "UTF-8", cls.pdf, "-")

    @classmethod
    def tearDownClass(cls):
        cls._song_dir.cleanup()

    def test_the_song_has_what_the_sheets_must_show(self):
        song = run_json(self, "dump", self.song)
        melody = song["lines"][1]["cells"]
        self.assertTrue(any(note & TIE for _, note, _ in melody))
        self.assertEqual(sum(1 for _, note, _ in melody if note & TRIPLET), 3)
        for sign in (SHARP, FLAT, NATURAL, DOT, DASH):
            self.assertTrue(any(note == sign for _, note, _ in melody), sign)
        self.assertTrue(any(attr for _, _, attr in song["lines"][3]["cells"]))  # drum patterns
        self.assertTrue(any(attr >> 4 == 1 for _, _, attr in melody))  # a dot above
        self.assertTrue(any(attr >> 4 == 9 for _, _, attr in melody))  # a dot below
        self.assertTrue(any(note > 30 for _, note, _ in song["lines"][0]["cells"]))
        self.assertGreaterEqual(self.pages, 2)

    def test_pdf_keeps_title_key_tempo_chords_lyrics_and_page_numbers_as_text(self):
        with open(self.pdf, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        self.assertIn(TITLE, self.text)
        self.assertIn("1=F 4/4", self.text)
        self.assertIn("♩=120", self.text)
        for words in LYRICS:
            for word in words.replace("\u3000", ""):
                self.assertIn(word, self.text)
        # Every chord of the chord line by its name as chord symbols are printed: the tables'
        # "bB7" is "B♭7" on paper.
        tables = run_json(self, "tables")
        def printed(name):
            return re.sub(r"^([#b])([A-G])", lambda m: m[2] + {"#": "♯", "b": "♭"}[m[1]], name)
        names = {entry["code"]: printed(entry["name"]) for entry in tables["chords"]}
        song = run_json(self, "dump", self.song)
        chords = {names[note] for _, note, _ in song["lines"][0]["cells"] if note > 30}
        self.assertGreaterEqual(len(chords), 2)
        words = set(self.text.split())
        for chord in chords:
            self.assertIn(chord, words)
        # The chord row shows names only: no "." or "|", no playing pattern; no drum line.
        self.assertNotIn(".", words)
        self.assertNotIn("|", words)
        for pattern in tables["ChordPatternNames"] + tables["DrumPatternNames"]:
            if len(pattern) > 1:
                self.assertNotIn(pattern, self.text)
        self.assertNotIn("打击乐器", self.text)
        for page in range(1, self.pages + 1):
            self.assertIn(f"第 {page} 页 共 {self.pages} 页", self.text)

    def test_every_symbol_is_text_or_vector_never_a_picture(self):
        listing = poppler("pdfimages", "-list", self.pdf).splitlines()
        self.assertEqual(len(listing), 2, listing)  # the two lines of the table's heading
        self.assertTrue(listing[0].startswith("page"))

    def test_drum_lines_print_when_asked_for(self):
        patterns = run_json(self, "tables")["DrumPatternNames"]
        song = run_json(self, "dump", self.song)
        used = {patterns[attr] for _, _, attr in song["lines"][3]["cells"] if attr}
        self.assertTrue(used)
        drums = song["lines"][3]["name"] or "打击乐器"
        # Beside the one melody the drum row goes unnamed; a second melody names every row.
        duet = self.path("duet.MUS")
        result = run_cli("edit", self.song, "-o", duet, "--kind", "4:旋律", "--name", "4:二胡",
                         "--write", "4:1:5:0")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        for path, named in ((self.song, False), (duet, True)):
            with self.subTest(named=named):
                pdf = self.path("drums.pdf")
                result = run_cli("export-pdf", path, pdf, "--with-drums")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                text = poppler("pdftotext", "-enc", "UTF-8", pdf, "-")
                for name in used:
                    self.assertIn(name, text)
                self.assertEqual(drums in text, named)
                self.assertEqual("二胡" in text, named)
                self.assertGreaterEqual(page_count(pdf), self.pages)

    def test_pages_at_300_dpi_for_a_look(self):
        folder = os.environ.get("LUMORA_SHEET_PICTURES") or self.path("pictures")
        os.makedirs(folder, exist_ok=True)
        for old in glob.glob(os.path.join(folder, "sheet-*.png")):
            os.remove(old)
        poppler("pdftoppm", "-r", "300", "-png", self.pdf, os.path.join(folder, "sheet"))
        pictures = sorted(glob.glob(os.path.join(folder, "sheet-*.png")))
        self.assertEqual(len(pictures), self.pages)
        for path in pictures:
            width, height, rows = read_png(path)
            self.assertEqual(width, 2480)  # A4 at 300 dpi
            self.assertAlmostEqual(height, 3508, delta=1)
            self.assertGreater(ink(rows, range(int(height * FOOT))), 5000, path)

    def test_fonts_are_embedded(self):
        fonts = poppler("pdffonts", self.pdf).splitlines()[2:]
        self.assertTrue(fonts)
        for line in fonts:
            # name, type..., encoding, then emb sub uni object ID
            self.assertEqual(line.split()[-5], "yes", line)

    def test_every_page_renders_with_ink(self):
        prefix = self.path("page")
        poppler("pdftoppm", "-r", "50", "-gray", self.pdf, prefix)
        rendered = sorted(glob.glob(prefix + "-*.pgm"))
        self.assertEqual(len(rendered), self.pages)
        for path in rendered:
            width, height, pixels = read_pgm(path)
            self.assertEqual(len(pixels), width * height)
            music = pixels[:int(height * FOOT) * width]
            self.assertGreater(sum(1 for gray in music if gray < 128), 50, path)

    def test_export_pages_writes_one_picture_per_pdf_page(self):
        folder = self.path("pages")
        result = run_cli("export-pages", self.song, folder, "--dpi", "50")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, b"")
        names = sorted(os.listdir(folder))
        self.assertEqual(names, [f"page-{n:03}.png" for n in range(1, self.pages + 1)])
        for name in names:
            width, height, rows = read_png(os.path.join(folder, name))
            self.assertEqual((width, height), A4_AT_50_DPI)
            self.assertGreater(ink(rows, range(int(height * FOOT))), 50, name)

    def test_export_pages_replaces_the_whole_set_of_an_earlier_export(self):
        folder = self.path("pages")
        result = run_cli("export-pages", self.song, folder, "--dpi", "50")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        # The pages of a still longer export before it, and a file of the user's own.
        for n in range(self.pages + 1, 12):
            shutil.copy(os.path.join(folder, "page-001.png"),
                        os.path.join(folder, f"page-{n:03}.png"))
        self.write("pages/notes.txt", b"mine")
        before = folder_contents(folder)

        # A disk that fills up after the first page: rests on it, notes on the second.
        late = self.path("late.MUS")
        writes = []
        for m in range(160):
            for beat in range(4):
                degree, attr = ((m + beat) % 7 + 2, 0x90) if m >= 80 else (1, 0)
                writes += ["--write", f"1:{9 * m + 1 + 2 * beat}:{degree}:{attr}"]
        self.assertEqual(run_cli("new", "-o", late).returncode, 0)
        self.assertEqual(run_cli("edit", late, "-o", late, *writes).returncode, 0)
        scratch = self.export_pages(late, "scratch")
        sizes = [os.path.getsize(os.path.join(scratch, name))
                 for name in sorted(os.listdir(scratch))]
        self.assertLess(sizes[0], sizes[1])
        full = subprocess.run([lumora_e2e.CLI, "export-pages", late, folder, "--dpi", "50"],
                              capture_output=True, timeout=60,
                              preexec_fn=file_size_limit((sizes[0] + sizes[1]) // 2))
        self.assertEqual(full.returncode, 1, full.stderr.decode(errors="replace"))
        self.assertIn(b"lumora-cli export-pages: ", full.stderr)
        self.assertEqual(folder_contents(folder), before)

        short = self.path("short.MUS")
        self.assertEqual(run_cli("new", "-o", short).returncode, 0)
        self.export_pages(short, "pages")
        self.assertEqual(sorted(os.listdir(folder)), ["notes.txt", "page-001.png"])
        self.assertEqual(folder_contents(folder)["page-001.png"],
                         folder_contents(self.export_pages(short, "fresh"))["page-001.png"])

    def test_a_folder_in_the_way_of_a_page_leaves_the_whole_old_set(self):
        folder = self.export_pages(self.song, "pages")
        os.remove(os.path.join(folder, "page-002.png"))
        os.mkdir(os.path.join(folder, "page-002.png"))
        before = files_of(folder)
        changed = self.path("changed.MUS")
        self.assertEqual(run_cli("edit", self.song, "-o", changed, "--title", "改了").returncode, 0)
        result = run_cli("export-pages", changed, folder, "--dpi", "50")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"page-002.png: a folder is in the way", result.stderr)
        self.assertEqual(files_of(folder), before)

    def test_progress_counts_the_pages_on_a_terminal(self):
        status, drawn = run_on_terminal("export-pages", self.song, self.path("pages"),
                                        "--dpi", "50")
        self.assertEqual(status, 0, drawn)
        self.assertIn(f"] 100% {self.pages}/{self.pages} pages".encode(), drawn)
        # On a pipe nothing: test_export_pages_writes_one_picture_per_pdf_page.

    def export_pages(self, song, name):
        folder = self.path(name)
        result = run_cli("export-pages", song, folder, "--dpi", "50")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return folder

    def test_letter_paper(self):
        pdf = self.path("letter.pdf")
        result = run_cli("export-pdf", self.song, pdf, "--paper", "letter")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertIn("612 x 792 pts", poppler("pdfinfo", pdf))
        self.assertGreaterEqual(page_count(pdf), self.pages)

    def test_usage_errors_exit_2_and_write_nothing(self):
        out = self.path("never")
        for command, options in (("export-pdf", ["--page", "A5"]), ("export-pdf", ["--page"]),
                                 ("export-pdf", ["--paper", "legal"]),
                                 ("export-pdf", ["--with-drums=maybe"]),
                                 ("export-pdf", ["--dpi", "150"]), ("export-pdf", ["extra"]),
                                 ("export-pages", ["--dpi", "0"]),
                                 ("export-pages", ["--dpi", "601"]),
                                 ("export-pages", ["--dpi", "many"])):
            with self.subTest(command=command, options=options):
                result = run_cli(command, self.song, out, *options)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertIn(b"Usage:", result.stderr)
                self.assertFalse(os.path.exists(out))
        for command in ("export-pdf", "export-pages"):
            self.assertEqual(run_cli(command, self.song).returncode, 2)

    def test_unreadable_song_and_unwritable_output_exit_1(self):
        not_a_song = self.write("text.MUS", b"not a song file at all")
        blocker = self.write("file", b"")
        for command, song, out in (
                ("export-pdf", self.path("missing.MUS"), self.path("a.pdf")),
                ("export-pdf", not_a_song, self.path("a.pdf")),
                ("export-pdf", self.song, self.path("no/such/folder/a.pdf")),
                ("export-pages", not_a_song, self.path("pages")),
                ("export-pages", self.song, os.path.join(blocker, "pages"))):
            with self.subTest(command=command, song=song, out=out):
                result = run_cli(command, song, out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"lumora-cli {command}: ".encode(), result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    main()
