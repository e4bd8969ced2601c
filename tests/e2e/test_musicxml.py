#!/usr/bin/env python3
"""lumora-cli export-musicxml, checked by programs written by others: xmllint must find the
file well-formed, and MuseScore 3 (mscore3, headless) must open it and play it: the note ons
of the MIDI file MuseScore makes from it, read by mido (python3-mido), have the pitches of our
own MIDI export of the main melody, in the same order and with the same onsets relative to the
first note. The score MuseScore writes out again as MusicXML has the parts, the chords of the
chord line on their beats and the words of the lyrics line under their notes.

The song is written with new and edit as a user would: notes with octave dots, a sharp and a
flat, a triplet group, a tie, a dot, dashes inside a measure and across a bar line, chords from
--auto-chords, a bass line from --auto-bass and a lyrics line.

Needs Debian's python3 (for mido), musescore3 and xmllint (libxml2-utils).
"""

import shutil
import subprocess
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

import mido

from lumora_e2e import main, melody_times
from score_writer import ScoreCase, SongWriter, measure_words

TRIPLET = 0x40
SHARP, FLAT, DOT, DASH = 9, 10, 13, 14
BELOW = 0x80  # octave dots below; the dots themselves are 0x10 each
TEMPO = 100
D7, AM7 = 4 * 32 + 2, 1 * 32 + 4 + 2
LYRICS = "我爱北京天安门太阳升"


def degree(d):
    """The note byte of degree d."""
    return d + 1


class MusicXmlExport(ScoreCase):
    def write_song(self):
        path = self.path("song.MUS")
        w = SongWriter(self, path)
        w.edit("--tempo", str(TEMPO))
        # Measure 1: 1 with a dot below, 3 and 5 as eighths, 1 with a dot above, #4.
        w.put(0, degree(1), BELOW | 0x10)
        w.put(96, degree(3), 1)
        w.put(144, degree(5), 1)
        w.put(192, degree(1), 0x10)
        w.put(288, degree(4))
        w.edit("--write", f"1:{w.column_at(288)}:{SHARP}:0")
        # Measure 2: a triplet group 3 2 1 of eighths, 5 with a dot, 6, b7.
        w.put(384, degree(3) | TRIPLET, 1)
        w.put(416, degree(2) | TRIPLET, 1)
        w.put(448, degree(1) | TRIPLET, 1)
        w.put(480, degree(5))
        w.put(576, DOT)
        w.put(624, degree(6), 1)
        w.put(672, degree(7))
        w.edit("--write", f"1:{w.column_at(672)}:{FLAT}:0")
        # Measure 3: 5 tied to 5, a dash, 3.
        w.put(768, degree(5))
        w.put(864, degree(5))
        w.tie(768)
        w.put(960, DASH)
        w.put(1056, degree(3))
        # Measure 4: 2 with a dash, 1, 1 with two dots below, then 5 lengthened by the dash
        # that opens measure 5.
        w.put(1152, degree(2))
        w.put(1248, DASH)
        w.put(1344, degree(1), 1)
        w.put(1392, degree(1), BELOW | 0x20 | 1)
        w.put(1440, degree(5))
        w.put(1536, DASH)
        w.put(1632, degree(3))
        w.put(1728, degree(2))
        w.put(1824, degree(1))

        w.edit("--auto-chords", "--auto-bass")
        # Chords by hand inside notes: D7 on the dash of measure 3, Am7 on the dash of measure 4.
        chord_line = w.dump()["lines"][0]["cells"]
        beats = [col for col, note, _ in chord_line if note != 12]
        w.edit("--chord", f"{beats[10]}:{D7}:0", "--chord", f"{beats[13]}:{AM7}:0")
        # The words of measures 1 and 3, one character under each sung note: the lyric box
        # flows them onto the notes between the measure's bar lines.
        song = w.dump()
        cells = song["lines"][1]["cells"]
        bars = [col for col, note, _ in cells if note == 12]
        words = iter(LYRICS)
        typed = []
        for first in (bars[0], bars[2]):
            end = next(bar for bar in bars if bar > first)
            typed += ["--lyrics", f"2:{first + 1}:{measure_words(cells, first + 1, end, words)}"]
        w.edit("--kind", "2:歌词", *typed)
        return path, w.dump()

    def test_musescore_plays_what_we_play(self):
        for tool in ("mscore3", "xmllint"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed (scripts/setup installs it)")
        song_path, song = self.write_song()

        ours = self.path("ours.mid")
        xml = self.path("song.musicxml")
        before = self.read("song.MUS")
        self.run_ok("export-midi", song_path, ours)
        self.run_ok("export-musicxml", song_path, xml)
        self.assertEqual(self.read("song.MUS"), before, "exporting changed the song file")

        lint = subprocess.run(["xmllint", "--noout", xml], capture_output=True, timeout=60)
        self.assertEqual(lint.returncode, 0, lint.stderr.decode(errors="replace"))

        theirs = self.path("musescore.mid")
        again = self.path("musescore.musicxml")
        self.musescore(xml, theirs)
        self.musescore(xml, again)

        # MuseScore writes one track per part after its tempo track: the main melody, then
        # the bass line, which our file has on the lines' channels 1 and 3.
        main_melody = note_ons(ours, channel=1)
        self.assertEqual(len(main_melody), 20)
        self.assert_same_notes(main_melody, note_ons(theirs, track=1))
        bass = note_ons(ours, channel=3)
        self.assertEqual(len(bass), 5)
        self.assert_same_notes(bass, note_ons(theirs, track=2), start=main_melody[0][0])

        # The score as MuseScore writes it out again: the parts, the chord line's chords on
        # their beats, and the words under their notes.
        parts = ElementTree.parse(again).getroot()
        self.assertEqual([p.findtext("part-name") for p in parts.iter("score-part")],
                         ["主旋律", "自动配置低声部"])
        harmonies, lyrics = read_part(parts.find("part"))
        self.assertEqual(harmonies, expected_harmonies(song))
        self.assertEqual(lyrics, expected_lyrics(song))
        # Measures 1 and 3 sing seven notes: the second 5 of the tie takes no word.
        self.assertEqual("".join(text for _, text in lyrics), LYRICS[:7])

    def assert_same_notes(self, ours, theirs, start=None):
        """The same keys in the same order, and the same onsets within one of our ticks,
        counted from the first note (or from start)."""
        self.assertEqual([key for _, key in theirs], [key for _, key in ours])
        tick = 60 / TEMPO / 96  # seconds
        ours_start = ours[0][0] if start is None else start
        theirs_start = theirs[0][0] - (ours[0][0] - ours_start)
        onsets = [(round((a - ours_start) / tick), round((b - theirs_start) / tick))
                  for (a, _), (b, _) in zip(ours, theirs)]
        self.assertEqual([pair for pair in onsets if abs(pair[0] - pair[1]) > 1], [],
                         f"onsets in our ticks (ours, MuseScore's): {onsets}")

def note_ons(path, channel=None, track=None):
    """(seconds, key) of every note on (velocity above 0) of one channel or one track."""
    midi = mido.MidiFile(path)
    tempos = [m.tempo for t in midi.tracks for m in t if m.type == "set_tempo"]
    assert len(set(tempos)) == 1, f"{path}: tempos {tempos}"
    tracks = midi.tracks if track is None else [midi.tracks[track]]
    ons = []
    for t in tracks:
        ticks = 0
        for message in t:
            ticks += message.time
            if (message.type == "note_on" and message.velocity > 0
                    and (channel is None or message.channel == channel)):
                ons.append((mido.tick2second(ticks, midi.ticks_per_beat, tempos[0]),
                            message.note))
    return sorted(ons, key=lambda on: on[0])



def read_part(part):
    """(quarter, root step, root alter, kind) of every harmony and (quarter, text) of every
    lyric of a MusicXML part, positions counted from the start of the part."""
    harmonies, lyrics = [], []
    start = Fraction(0)
    divisions = 1
    for measure in part.iter("measure"):
        divisions = int(measure.findtext("attributes/divisions", divisions))
        pos = length = Fraction(0)
        for element in measure:
            if element.tag == "harmony":
                at = start + (pos + int(element.findtext("offset", "0"))) / divisions
                harmonies.append((at, element.findtext("root/root-step"),
                                  int(element.findtext("root/root-alter", "0")),
                                  element.findtext("kind")))
            elif element.tag == "note" and element.find("chord") is None:
                lyrics += [(start + pos / divisions, text.text)
                           for text in element.findall("lyric/text")]
                pos += int(element.findtext("duration", "0"))
            elif element.tag == "backup":
                pos -= int(element.findtext("duration"))
            elif element.tag == "forward":
                pos += int(element.findtext("duration"))
            length = max(length, pos)
        start += length / divisions
    return harmonies, lyrics


def expected_harmonies(song):
    """The chords of the chord line as (quarter, step, alter, kind): one beat per cell."""
    found = []
    beat = 0
    for _, note, _ in song["lines"][0]["cells"][1:]:
        if note == 12:
            continue
        if note > 30:
            kind = {0: "major", 4: "minor", 2: "dominant", 6: "minor-seventh"}[note & 6]
            alter = (1 if note & 0x10 else 0) - (1 if note & 0x08 else 0)
            found.append((Fraction(beat), "ABCDEFG"[note // 32 - 1], alter, kind))
        beat += 1
    return found


def expected_lyrics(song):
    """(quarter, character) of the lyrics line's characters that stand under notes."""
    geci = song["lines"][2]["geci"]
    cells = song["lines"][1]["cells"]
    found = []
    start = 0
    for (col, note, _), units in zip(cells, melody_times(cells)):
        if 2 <= note & 0x1F <= 8 and geci[col] not in " \u3000":
            found.append((Fraction(start, 96), geci[col]))
        start += units
    return found

if __name__ == "__main__":
    main()
