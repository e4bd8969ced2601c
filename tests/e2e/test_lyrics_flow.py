#!/usr/bin/env python3
"""Lyrics flowed onto the notes from the command line: each syllable lands under the note
that starts a sound (rests, dashes and the second note of a tie are passed over), Latin words
keep their letters and hyphens, the song file keeps them, a melody edit keeps each word on its
note, and a verse longer than the notes left is refused with nothing changed."""

from lumora_e2e import main, run_cli
from score_writer import ScoreCase, SongWriter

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


if __name__ == "__main__":
    main()
