#!/usr/bin/env python3
"""Lyrics flowed onto the notes from the command line: each syllable lands under the note
that starts a sound (rests, dashes and the second note of a tie are passed over), Latin words
keep their letters and hyphens, the song file keeps them, a melody edit keeps each word on its
note, and a verse longer than the notes left is refused with nothing changed."""

import os
import re
import shutil
import subprocess

from lumora_e2e import main, run_cli, run_json
from score_writer import ScoreCase, SongWriter

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')


def pdf_words(pdf):
    """(xMin, yMin, xMax, text) of every word on the PDF's pages, as pdftotext -bbox sees them."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True,
                         timeout=120).stdout.decode()
    return [(float(a), float(b), float(c), t) for a, b, c, _, t in WORD.findall(out)]

def sung_columns(song):
    """Columns of the main melody's notes that start a sound (the writer ties none here)."""
    return [col for col, note, _ in song["lines"][1]["cells"] if 2 <= (note & 0x1F) <= 8]


def words(song, line=2):
    return [(w["column"], w["text"]) for w in song["lines"][line].get("syllables", [])]


class LyricsFlow(ScoreCase):
    def jasmine(self):
        """3 3 5 6 | 1' 1' 6 5 | 5 6 5 - | in 4/4 quarters, lyrics on line 2."""
        path = self.path("song.MUS")
        writer = SongWriter(self, path)
        notes = [4, 4, 6, 7, 2, 2, 7, 6, 6, 7, 6]
        for i, note in enumerate(notes):
            writer.put(96 * i, note, 0x10 if i in (4, 5) else 0)
        writer.edit("--kind", "2:歌词")
        return writer

    def test_a_verse_lands_one_syllable_under_each_note(self):
        writer = self.jasmine()
        writer.edit("--lyrics-flow", "2:1:好一朵美丽的茉莉花_啊")
        song = writer.dump()
        columns = sung_columns(song)
        self.assertEqual(len(columns), 11)
        expected = list(zip(columns[:9] + columns[10:], "好一朵美丽的茉莉花啊"))
        self.assertEqual(words(song), [(c, t) for c, t in expected])
        geci = song["lines"][2]["geci"]
        self.assertEqual("".join(geci[c] for c in columns[:9]), "好一朵美丽的茉莉花")
        extends = [w["column"] for w in song["lines"][2]["syllables"] if w.get("extend")]
        self.assertEqual(extends, [columns[8]])

        # Latin words from measure 2 on keep their letters and hyphens.
        writer.edit("--lyrics-flow", "2:2:Jas-mine flow'r")
        latin = [w for w in writer.dump()["lines"][2]["syllables"] if w["column"] >= columns[4]]
        self.assertEqual([(w["column"], w["text"], w.get("hyphen", False)) for w in latin][:3],
                         [(columns[4], "Jas", True), (columns[5], "mine", False),
                          (columns[6], "flow'r", False)])

    def test_words_follow_their_notes_and_too_long_a_verse_is_refused(self):
        writer = self.jasmine()
        writer.edit("--lyrics-flow", "2:1:一二三四五六七八")
        before = writer.dump()
        # An eighth written on the second note of measure 1 goes in front of what is left of
        # that quarter and widens the measure: the new note gets no word, the others keep theirs.
        writer.put(96, 5, 1)
        after = writer.dump()
        moved = words(after)
        self.assertEqual([t for _, t in moved], list("一二三四五六七八"))
        sung = sung_columns(after)
        self.assertEqual(len(sung), 12)
        self.assertEqual([c for c, _ in moved], sung[:1] + sung[2:9])
        self.assertNotEqual(sung[2:9], sung_columns(before)[1:8])

        result = run_cli("edit", writer.path, "-o", writer.path, "--lyrics-flow",
                                  "2:3:一二三四五")
        self.assertIn("歌词比音符多了 2 个字，没有填写。", result.stderr.decode())
        self.assertEqual(words(writer.dump()), moved)

    def test_printed_verses_stand_centred_under_their_notes_and_never_overlap(self):
        if shutil.which("pdftotext") is None:
            self.skipTest("pdftotext (poppler-utils) is needed")
        path = self.path("verses.MUS")
        self.run_ok("new", "-o", path)
        self.run_ok("edit", path, "-o", path, "--text", "1:3356 1'1'65 5565 3---", "--kind", "2:歌词",
                    "--kind", "3:歌词", "--lyrics-flow", "2:1:Hal-le-lu-jah praise the Lord 好一朵美",
                    "--lyrics-flow", "3:1:Glo-ri-a in ex-cel-sis De-o 主_")
        pdf = self.path("verses.pdf")
        self.run_ok("export-pdf", path, pdf)
        folder = os.environ.get("LUMORA_SHEET_PICTURES")
        if folder:
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, os.path.join(folder, "verses")],
                           check=True, timeout=120)
        song = run_json(self, "dump", path)
        words = pdf_words(pdf)
        # The melody's digits, in reading order: the notes (this melody has no rests).
        digits = sorted((w for w in words if re.fullmatch("[1-7]", w[3]) and w[2] - w[0] > 8),
                        key=lambda w: (round(w[1]), w[0]))
        notes = sung_columns(song)
        self.assertEqual(len(digits), len(notes))
        for line, label in ((2, "1."), (3, "2.")):
            syllables = song["lines"][line]["syllables"]
            first = next(w for w in words if w[3] == syllables[0]["text"] and
                         any(l[3] == label and abs(l[1] - w[1]) < 0.01 for l in words))
            row = sorted((w for w in words if abs(w[1] - first[1]) < 0.01), key=lambda w: w[0])
            printed = [w for w in row if w[3] not in ("-", label)]
            self.assertEqual([w[3] for w in printed], [s["text"] for s in syllables])
            self.assertEqual(sum(w[3] == "-" for w in row), sum(bool(s.get("hyphen")) for s in syllables))
            for word, syllable in zip(printed, syllables):
                digit = digits[notes.index(syllable["column"])]
                self.assertAlmostEqual((word[0] + word[2]) / 2, (digit[0] + digit[2]) / 2, delta=0.6,
                                       msg=f"{syllable['text']} is not centred under its note")
            for left, right in zip(row, row[1:]):
                self.assertLessEqual(left[2], right[0] + 0.01, f"{left[3]} runs into {right[3]}")


if __name__ == "__main__":
    main()
