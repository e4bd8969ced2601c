#!/usr/bin/env python3
"""Two verses flowed onto a melody go out as MusicXML lyrics, each syllable whole with its verse
number, its syllabic (from the hyphens) and its extender, and come back on their notes when the
file is imported again. MuseScore 3 (mscore3, headless; skipped without it) reads our export and
writes the same verses out again, and our import of what it writes gives the same words."""

import shutil
import xml.etree.ElementTree as ET

from lumora_e2e import main, run_cli, run_json
from score_writer import ScoreCase, SongWriter

VERSE_1 = "Tra-la-la_好一朵美丽的茉"
VERSE_2 = "Hal-le-lu-jah一二 三四五"


def sung_columns(song):
    return [col for col, note, _ in song["lines"][1]["cells"] if 2 <= (note & 0x1F) <= 8]


def verses_of(song):
    """Each lyrics line's syllables by sung note: "Tra-" joined by a hyphen, "la_" held on."""
    columns = sung_columns(song)
    out = {}
    for line in (2, 3):
        words = {w["column"]: w for w in song["lines"][line].get("syllables", [])}
        out[line] = [words[c]["text"] + ("-" if words[c].get("hyphen") else "") +
                     ("_" if words[c].get("extend") else "") if c in words else ""
                     for c in columns]
    return out


def xml_lyrics(path):
    """(note, number, syllabic, text, extender starts) of every lyric of the first part's notes,
    notes counted from 0 without rests."""
    root = ET.parse(path).getroot()
    found = []
    index = 0
    for note in root.find("part").iter("note"):
        if note.find("rest") is not None or note.find("chord") is not None:
            continue
        tied_on = any(t.get("type") == "stop" for t in note.findall("tie"))
        for lyric in note.findall("lyric"):
            extend = lyric.find("extend")
            found.append((index, lyric.get("number"), lyric.findtext("syllabic"),
                          "".join(t.text or "" for t in lyric.findall("text")),
                          extend is not None and extend.get("type", "start") == "start"))
        if not tied_on:
            index += 1
    return [f for f in found if f[3]]


class LyricsMusicXml(ScoreCase):
    def song(self):
        """3 3 5 6 | 1' 1' 6 5 | 5 6 5 - | in 4/4 quarters with two verses on lines 2 and 3."""
        path = self.path("song.MUS")
        writer = SongWriter(self, path)
        for i, note in enumerate([4, 4, 6, 7, 2, 2, 7, 6, 6, 7, 6]):
            writer.put(96 * i, note, 0x10 if i in (4, 5) else 0)
        writer.edit("--kind", "2:歌词", "--kind", "3:歌词",
                    "--lyrics-flow", f"2:1:{VERSE_1}", "--lyrics-flow", f"3:1:{VERSE_2}")
        return writer

    def imported(self, source, name):
        target = self.path(name)
        result = run_cli("import", source, "-o", target)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, b"")
        return run_json(self, "dump", target)

    def test_verses_go_out_whole_and_come_back_on_their_notes(self):
        writer = self.song()
        song = writer.dump()
        ours = self.path("ours.musicxml")
        self.run_ok("export-musicxml", writer.path, ours)
        lyrics = xml_lyrics(ours)
        self.assertEqual([l for l in lyrics if l[1] == "1"][:4], [
            (0, "1", "begin", "Tra", False), (1, "1", "middle", "la", False),
            (2, "1", "end", "la", True), (4, "1", "single", "好", False)])
        self.assertEqual([l for l in lyrics if l[1] == "2"][:5], [
            (0, "2", "begin", "Hal", False), (1, "2", "middle", "le", False),
            (2, "2", "middle", "lu", False), (3, "2", "end", "jah", False),
            (4, "2", "single", "一", False)])
        self.assertEqual(len(lyrics), 10 + 9)
        expected = verses_of(song)
        self.assertEqual(expected[2][:5], ["Tra-", "la-", "la_", "", "好"])
        self.assertEqual(verses_of(self.imported(ours, "again.MUS")), expected)

    def test_musescore_reads_the_same_verses(self):
        if shutil.which("mscore3") is None:
            self.skipTest("mscore3 is not installed (scripts/setup installs it)")
        writer = self.song()
        ours = self.path("ours.musicxml")
        self.run_ok("export-musicxml", writer.path, ours)
        theirs = self.path("musescore.musicxml")
        self.musescore(ours, theirs)
        self.assertEqual(xml_lyrics(theirs), xml_lyrics(ours))
        self.assertEqual(verses_of(self.imported(theirs, "musescore.MUS")),
                         verses_of(writer.dump()))


if __name__ == "__main__":
    main()
