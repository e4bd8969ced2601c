#!/usr/bin/env python3
"""lumora-cli import, checked against our own exports and against MuseScore 3.

Round trips: songs written with new and edit as a user would (dots, dashes, ties, triplets,
sharps, flats and naturals, octave dots above and below, in several keys and all three time
signatures, chords on the chord line and a lyrics line) are exported as MusicXML and imported
again: the main melody, the chord line and the words under the notes come back. Exported as
MIDI and imported again, the song's own MIDI export plays the main melody's keys at the same
onsets as the first export.

MuseScore: MuseScore 3 (mscore3, headless) writes our MusicXML export of a song out as MusicXML
of its own, and that as MIDI. Imported, MuseScore's MusicXML gives the song's melody, chord and
lyrics cells again, and our MIDI export of it plays the melody's keys at the onsets of
MuseScore's MIDI file, counted in beats.

Refusals and warnings: small MusicXML and MIDI files, each with its exit status and the words
that stderr must hold.

Needs Debian's python3 (for mido); MuseScore 3 for the MuseScore test only.
"""

import io
import os
import shutil
from fractions import Fraction

import mido

from lumora_e2e import (BAR, DASH, DOT, TIE, TRIPLET, WorkDir, assert_song_invariants, main,
                        melody_times, run_cli, run_json)
from score_writer import ScoreCase, SongWriter, measure_words

SHARP, FLAT, NATURAL = 9, 10, 11
BELOW = 0x80  # octave dots below; the dots themselves are 0x10 each
ABOVE2 = 0x20  # two octave dots (above unless BELOW is set)


def d(degree):
    """The note byte of degree d (0 is a rest)."""
    return degree + 1


def chord(root, sharp=False, flat=False, kind=0):
    """A chord code: root A..G, then the kind bits (0 major, 4 minor, 2 seventh, 6 minor
    seventh)."""
    return "ABCDEFG".index(root) * 32 + 32 + (0x10 if sharp else 0) + (0x08 if flat else 0) + kind


# Each song: time signature, key, and its notes as (units from the start, note, attribute)
# with 96 units to the quarter; ("#", t) and similar put an accidental before the note at t,
# ("tie", t) ties the note at t to the next one. Chords go on the beats given (counted from 0),
# and the lyrics under the notes of the first two measures.
SONGS = {
    "4/4 in C: dotted rhythm, eighth triplet, tie across the bar line, dots below": (
        "4/4", "C", [
            (0, d(1), BELOW | 0x10), (96, d(3), 1), (144, d(5), 1), (192, d(1), 0x10),
            (288, d(4), 0), ("#", 288),
            (384, d(3) | TRIPLET, 1), (416, d(2) | TRIPLET, 1), (448, d(1) | TRIPLET, 1),
            (480, d(5), 0), (576, DOT, 0), (624, d(6), 1), (672, d(7), 0), ("b", 672),
            (768, d(5), 0), (864, d(5), 0), ("tie", 768), (960, DASH, 0), (1056, d(3), 0),
            (1152, d(2), 0), (1248, DASH, 0), (1344, d(1), 1), (1392, d(1), BELOW | ABOVE2 | 1),
            (1440, d(5), 0), ("tie", 1440), (1536, d(5), 0), (1632, d(3), 0), (1728, d(2), 0),
            (1824, d(1), 0),
        ], {0: chord("C"), 2: chord("F"), 4: chord("A", kind=4), 6: chord("G", kind=2),
            10: chord("D", kind=2), 13: chord("A", kind=6), 15: chord("C")},
        "春眠不觉晓处处闻啼鸟"),
    "3/4 in F: sharp then natural in one measure, sixteenths, rest": (
        "3/4", "F", [
            (0, d(4), 0), ("#", 0), (96, d(4), 0), ("n", 96), (192, d(5), 2), (216, d(6), 2),
            (240, d(5), 1),
            (288, d(1), 0x10), (384, d(0), 0), (480, d(7), 1), (528, d(6), 1),
            (576, d(5), 0), (672, DASH, 0), (768, DASH, 0),
        ], {0: chord("F"), 3: chord("C"), 6: chord("B", flat=True)},
        "一二三四五六七八九"),
    "2/4 in bE: two dots above, dotted eighth and sixteenth, quarter triplet": (
        "2/4", "bE", [
            (0, d(1), ABOVE2), (96, d(7), 0x10 | 1), (144, DOT, 0), (168, d(6), 0x10 | 2),
            (192, d(5) | TRIPLET, 0), (256, d(6) | TRIPLET, 0), (320, d(5) | TRIPLET, 0),
            (384, d(3), 0), (480, d(2), 1), (528, d(2), 1), ("b", 528),
        ], {0: chord("E", flat=True), 2: chord("A", flat=True), 4: chord("B", flat=True)},
        "白日依山尽黄河入海流"),
    "4/4 in #F: whole note with dashes, flat, three dots below": (
        "4/4", "#F", [
            (0, d(5), 0), (96, DASH, 0), (192, DASH, 0), (288, DASH, 0),
            (384, d(3), BELOW | 0x30), (480, d(7), 0), ("b", 480), (576, d(1), 1),
            (624, d(2), 1), (672, d(3), 0x10),
        ], {0: chord("F", sharp=True), 4: chord("B"), 6: chord("C", sharp=True, kind=2)},
        "床前明月光疑是"),
    "3/4 in C, minor feeling: la-based melody with #5": (
        "3/4", "C", [
            (0, d(6), BELOW | 0x10), (96, d(3), 0), (192, d(6), 0),
            (288, d(5), 0), ("#", 288), (384, d(6), 1), (432, d(7), 1), (480, d(1), 0x10),
            (576, d(6), 0), (672, DASH, 0), (768, DASH, 0),
        ], {0: chord("A", kind=4), 3: chord("E", kind=2), 6: chord("A", kind=4)},
        "月落乌啼霜满天江"),
}

ACCIDENTALS = {"#": SHARP, "b": FLAT, "n": NATURAL}


class ScoreWriter(SongWriter):
    """A song writer that also takes whole step lists, chords and lyrics."""

    def write(self, steps):
        for step in steps:
            if step[0] == "tie":
                self.tie(step[1])
            elif step[0] in ACCIDENTALS:
                self.edit("--write", f"1:{self.column_at(step[1])}:{ACCIDENTALS[step[0]]}:0")
            else:
                time, note, attr = step
                self.put(time, note, attr)

    def chords(self, beats):
        chord_line = self.dump()["lines"][0]["cells"]
        columns = [col for col, note, _ in chord_line if note != BAR]
        ops = []
        for beat, code in beats.items():
            ops += ["--chord", f"{columns[beat]}:{code}:0"]
        self.edit(*ops)

    def lyrics(self, words):
        """One character under each sung note of the first two measures, on line 2."""
        cells = self.dump()["lines"][1]["cells"]
        bars = [col for col, note, _ in cells if note == BAR]
        words = iter(words)
        typed = []
        for first, end in zip(bars[:2], bars[1:3]):
            text = measure_words(cells, first + 1, end, words)
            typed += ["--lyrics", f"2:{first + 1}:{text}"]
        self.edit("--kind", "2:歌词", *typed)


# --- What "the same song" means ---------------------------------------------------------------
#
# An imported song is laid out afresh by the re-layout, which gives every measure the columns
# its shortest values need. A song written by hand carries the columns of its editing history
# (a measure once widened by sixteenths keeps spare columns), so the columns may differ while
# the music does not. Empty cells take no time and show nothing, so the sequence of non-empty
# cells of each measure, note and attribute bytes alike, is the whole of what a reader sees:
# that is what must come back unchanged, and the number of measures with it.

#
# One spelling is the writer's own: a quarter on a beat tied to the same quarter in its
# measure sounds as the quarter held by a dash, and a jianpu reader expects the dash; MusicXML
# and MIDI both carry only the held note, and the importer writes it as jianpu does. The hand
# written song's tie is read as that dash (ties across bar lines and beats stay ties).

def measure_cells(line, ties_as_dashes=False):
    """The non-empty cells (note, attribute) of each measure of a line, without bar lines;
    with ties_as_dashes, a quarter that starts on a beat and is tied to the same quarter in
    the measure is the quarter and a dash."""
    found, current, at, tied_at = [], None, 0, None
    cells = line["cells"]
    for (_, note, attr), units in zip(cells, melody_times(cells)):
        if note == BAR:
            if current is not None:
                found.append(current)
            current, at, tied_at = [], 0, None
            continue
        quarter = units == 96 and not note & TRIPLET
        if (ties_as_dashes and quarter and not note & TIE and tied_at == at - 96
                and current[-1] == (note | TIE, attr)):
            current[-1] = (note, attr)
            current.append((DASH, 0))
        else:
            current.append((note, attr))
        tied_at = at if quarter and note & TIE and at % 96 == 0 else None
        at += units
    return found


def words_under_notes(song, lyrics_line):
    """The characters of the lyrics line that stand under notes of the main melody, each with
    the ordinal of its note."""
    geci = song["lines"][lyrics_line]["geci"]
    notes = [col for col, note, _ in song["lines"][1]["cells"] if 2 <= note & 0x1F <= 8]
    return [(i, geci[col]) for i, col in enumerate(notes)
            if col < len(geci) and geci[col] not in " \u3000"]


def struck_notes(song):
    """How many notes of the main melody are struck: those not tied from the note before."""
    count, tied = 0, False
    for _, note, _ in song["lines"][1]["cells"]:
        if 2 <= note & 0x1F <= 8:
            count += not tied
            tied = bool(note & TIE)
    return count


def lyrics_line_of(song):
    lines = [line["LineHao"] for line in song["lines"] if line["shuxing"] == "歌词"]
    assert len(lines) == 1, f"lyrics lines {lines}"
    return lines[0]


def note_ons(path, channel=None, track=None):
    """(beat, key) of every note on (velocity above 0) of one channel or one track, the beat
    counted in quarter notes from the start of the file, so that files of different
    resolutions and tempos compare."""
    midi = mido.MidiFile(path)
    tracks = midi.tracks if track is None else [midi.tracks[track]]
    ons = []
    for t in tracks:
        ticks = 0
        for message in t:
            ticks += message.time
            if (message.type == "note_on" and message.velocity > 0
                    and (channel is None or message.channel == channel)):
                ons.append((Fraction(ticks, midi.ticks_per_beat), message.note))
    return sorted(ons)


class ImportCase(ScoreCase):
    def dump(self, path):
        return run_json(self, "dump", path)

    # The song files written so far by title: writing one takes a hundred runs of
    # lumora-cli, and the round trips and MuseScore's test share them.
    written = {}

    def write_song(self, title):
        """Writes the song of SONGS with this title into the test's folder; returns its path
        and its dump."""
        name = f"song{list(SONGS).index(title)}"
        path = self.path(f"{name}.MUS")
        if title not in ImportCase.written:
            time, key, steps, beats, words = SONGS[title]
            writer = ScoreWriter(self, path, time, key)
            writer.write(steps)
            writer.chords(beats)
            writer.lyrics(words)
            ImportCase.written[title] = self.read(f"{name}.MUS")
        else:
            self.write(f"{name}.MUS", ImportCase.written[title])
        return path, self.dump(path)


class RoundTrip(ImportCase):
    def test_musicxml_and_midi_round_trips(self):
        for index, (title, (_, key, *_)) in enumerate(SONGS.items()):
            with self.subTest(title):
                song_path, song = self.write_song(title)
                assert_song_invariants(self, song)
                self.check_musicxml(index, song_path, song)
                self.check_midi(index, song_path, key)

    def check_musicxml(self, index, song_path, song):
        xml = self.path(f"song{index}.musicxml")
        again = self.path(f"song{index}-xml.MUS")
        self.run_ok("export-musicxml", song_path, xml)
        self.run_ok("import", xml, "-o", again)
        imported = self.dump(again)
        assert_song_invariants(self, imported)
        self.assertEqual(
            {k: imported["header"][k] for k in ("TimeSignature", "Diao")},
            {k: song["header"][k] for k in ("TimeSignature", "Diao")})
        self.assertEqual(measure_cells(imported["lines"][1]),
                         measure_cells(song["lines"][1], ties_as_dashes=True), "main melody")
        self.assertEqual(measure_cells(imported["lines"][0]), measure_cells(song["lines"][0]),
                         "chord line")
        words = words_under_notes(song, 2)
        self.assertTrue(words, "the song has no words under its notes")
        self.assertEqual(words_under_notes(imported, lyrics_line_of(imported)), words)

    def check_midi(self, index, song_path, key):
        first = self.path(f"song{index}.mid")
        again = self.path(f"song{index}-mid.MUS")
        second = self.path(f"song{index}-again.mid")
        self.run_ok("export-midi", song_path, first)
        # Only the keys and onsets can come back: our MIDI export has no time signature (a
        # 3/4 song comes back in 4/4) and no lyrics, and its chords are plain notes.
        # Nor has it a key signature, and without one the importer takes the key the notes
        # suggest, which a short song need not tell: the user names the key, as --key allows.
        self.run_ok("import", first, "--key", key, "-o", again)
        imported = self.dump(again)
        assert_song_invariants(self, imported)
        self.assertEqual(imported["header"]["Diao"], self.dump(song_path)["header"]["Diao"])
        self.run_ok("export-midi", again, second)
        # Our export plays the main melody (line 1) on channel 1.
        melody = note_ons(first, channel=1)
        self.assertEqual(len(melody), struck_notes(self.dump(song_path)))
        self.assertEqual(note_ons(second, channel=1), melody)


class MuseScore(ImportCase):
    def test_musescore_musicxml_plays_as_musescore_midi(self):
        if shutil.which("mscore3") is None:
            self.skipTest("mscore3 is not installed (scripts/setup installs it)")
        # Two of the songs, to keep MuseScore's start-ups few: 4/4 with a tie over the bar
        # line, eighth triplets, dots below and above, chords; 2/4 in bE with an Fb, two
        # dots above and quarter triplets.
        for index in (0, 2):
            title = list(SONGS)[index]
            with self.subTest(title):
                self.check_song(title)

    def check_song(self, title):
        song_path, song = self.write_song(title)
        name = os.path.splitext(os.path.basename(song_path))[0]
        ours = self.path(f"{name}.musicxml")
        self.run_ok("export-musicxml", song_path, ours)
        # MuseScore's own MusicXML of the score, and its MIDI of that MusicXML.
        theirs = self.path(f"{name}-musescore.musicxml")
        theirs_midi = self.path(f"{name}-musescore.mid")
        self.musescore(ours, theirs)
        self.musescore(theirs, theirs_midi)

        imported = self.path(f"{name}-imported.MUS")
        result = run_cli("import", theirs, "-o", imported)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        again = self.dump(imported)
        assert_song_invariants(self, again)
        # MuseScore's score of our song reads as the song itself.
        self.assertEqual(measure_cells(again["lines"][1]),
                         measure_cells(song["lines"][1], ties_as_dashes=True), "main melody")
        self.assertEqual(measure_cells(again["lines"][0]), measure_cells(song["lines"][0]),
                         "chord line")
        self.assertEqual(words_under_notes(again, lyrics_line_of(again)),
                         words_under_notes(song, 2))
        played = self.path(f"{name}-imported.mid")
        self.run_ok("export-midi", imported, played)

        # MuseScore writes a tempo track, then one track per part; the main melody is the
        # first part. Its ticks per quarter are not ours: the onsets are compared in beats.
        expected = note_ons(theirs_midi, track=1)
        self.assertEqual(len(expected), struck_notes(song))
        self.assertEqual(note_ons(played, channel=1), expected)

# --- Small files for the refusals and warnings ------------------------------------------------

def musicxml(time="<beats>4</beats><beat-type>4</beat-type>", notes=None, extra="",
             divisions=1):
    """A one-part score: the given time signature and the quarter notes C4 D4 E4 F4 in its
    first measure unless other notes are given, then the extra measures."""
    if notes is None:
        notes = quarters(*"CDEF")
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0">'
            f'<part-list><score-part id="P1"><part-name>Melody</part-name></score-part>'
            f'</part-list><part id="P1"><measure number="1"><attributes><divisions>'
            f'{divisions}</divisions><key><fifths>0</fifths></key><time>{time}</time></attributes>'
            f'{notes}</measure>{extra}</part></score-partwise>\n').encode()


def quarters(*steps, octave=4):
    return "".join(f"<note><pitch><step>{step}</step><octave>{octave}</octave></pitch>"
                   f"<duration>1</duration><type>quarter</type></note>" for step in steps)


def measure(number, content, attributes=""):
    return (f'<measure number="{number}">'
            + (f"<attributes>{attributes}</attributes>" if attributes else "")
            + content + "</measure>")


def musicxml_parts(count):
    """A score of count parts, one measure of C D E F each."""
    names = "".join(f'<score-part id="P{i}"><part-name>Voice {i}</part-name></score-part>'
                    for i in range(count))
    parts = "".join(
        f'<part id="P{i}"><measure number="1"><attributes><divisions>1</divisions><time>'
        f'<beats>4</beats><beat-type>4</beat-type></time></attributes>{quarters(*"CDEF")}'
        f'</measure></part>' for i in range(count))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0">'
            f'<part-list>{names}</part-list>{parts}</score-partwise>\n').encode()


def midi(*tracks, numerator=4, bpm=120, meta=()):
    """A format 1 file at 96 ticks per quarter; each track a list of (channel, key) quarter
    notes one after the other, or (channel, key, ticks of silence before it); meta adds
    (tick, message) to the first track."""
    file = mido.MidiFile(type=1, ticks_per_beat=96)
    first = [(0, mido.MetaMessage("time_signature", numerator=numerator, denominator=4)),
             (0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm))), *meta]
    track, now = mido.MidiTrack(), 0
    for tick, message in sorted(first, key=lambda entry: entry[0]):
        track.append(message.copy(time=tick - now))
        now = tick
    file.tracks.append(track)
    for notes in tracks:
        track = mido.MidiTrack()
        for channel, key, *gap in notes:
            track.append(mido.Message("note_on", channel=channel, note=key, velocity=80,
                                      time=gap[0] if gap else 0))
            track.append(mido.Message("note_off", channel=channel, note=key, time=96))
        file.tracks.append(track)
    data = io.BytesIO()
    file.save(file=data)
    return data.getvalue()


MELODY = [(0, key) for key in (60, 62, 64, 65, 67, 65, 64, 62)]
DRUMS = [(9, 36), (9, 38), (9, 36), (9, 38)]
# Eight measures of a waltz: a tune of quarters over a bass note on each first beat.
WALTZ = [(0, key) for key in (72, 76, 79) * 8]
WALTZ_BASS = [(1, 48)] + [(1, 48, 192)] * 7


def refusals_and_warnings():
    """(name, file name, content, exit status, words stderr must hold, header fields of the
    song made or None)."""
    whole = midi(MELODY)
    return [
        ("MusicXML 5/4 refused", "five.musicxml",
         musicxml("<beats>5</beats><beat-type>4</beat-type>"), 1, ["5/4"], None),
        ("MusicXML 7/8 refused", "seven.musicxml",
         musicxml("<beats>7</beats><beat-type>8</beat-type>"), 1, ["7/8"], None),
        ("MusicXML 6/8 read as 3/4", "six.musicxml",
         musicxml("<beats>6</beats><beat-type>8</beat-type>",
                  notes="<note><pitch><step>C</step><octave>4</octave></pitch><duration>3"
                        "</duration><type>half</type><dot/></note>"),
         0, ["6/8", "3/4"], {"TimeSignature": 1}),
        ("MusicXML 2/2 read as 4/4", "cut.musicxml",
         musicxml("<beats>2</beats><beat-type>2</beat-type>"), 0, ["2/2", "4/4"],
         {"TimeSignature": 0}),
        ("MusicXML key change: the first key stays, one warning", "key.musicxml",
         musicxml(extra=measure(2, quarters(*"DEFG"), "<key><fifths>2</fifths></key>")
              + measure(3, quarters(*"ABCD"), "<key><fifths>-1</fifths></key>")),
         0, ["转调"], {"Diao": 3}),
        ("MusicXML time change: the first time stays, one warning", "time.musicxml",
         musicxml(extra=measure(2, quarters(*"DEF"),
                                "<time><beats>3</beats><beat-type>4</beat-type></time>")),
         0, ["改为 3/4"], {"TimeSignature": 0}),
        ("MusicXML quintuplet moved with one warning", "five-tuplet.musicxml",
         musicxml("<beats>2</beats><beat-type>4</beat-type>", divisions=20, notes="".join(
             f"<note><pitch><step>{step}</step><octave>4</octave></pitch><duration>8"
             f"</duration><type>eighth</type><time-modification><actual-notes>5</actual-notes>"
             f"<normal-notes>4</normal-notes></time-modification></note>" for step in "CDEFG")),
         0, ["5个非三连音"], {"TimeSignature": 2}),
        ("MusicXML of 21 parts leaves the last two out", "parts.musicxml", musicxml_parts(21),
         0, ["Voice 19", "Voice 20"], {"TimeSignature": 0}),
        ("MusicXML without notes refused", "empty.musicxml", musicxml(notes=""), 1,
         ["没有音符"], None),
        ("neither MusicXML nor MIDI refused", "text.mid", b"just some text\n", 1, [], None),
        ("MIDI 5/4 read in the metre of its notes", "five.mid", midi(MELODY, numerator=5), 0,
         ["拍号 5/4 的小节不是 2、3 或 4 个四分音符长，按 4/4 拍导入。"], {"TimeSignature": 0}),
        ("MIDI off the grid moved with one warning", "offgrid.mid",
         midi([(0, 60), (0, 62, 7), (0, 64), (0, 65, 40)]), 0, ["2 个音符不在"],
         {"TimeSignature": 0}),
        ("MIDI tempo beyond the slider kept within it", "fast.mid", midi(MELODY, bpm=300), 0,
         ["300"], {"Tempo": 200}),
        ("MIDI key beyond three octave dots folded", "low.mid", midi([(0, 60), (0, 12)]), 0,
         ["八度"], {"TimeSignature": 0}),
        ("MIDI key change: the first key stays, one warning", "key.mid",
         midi(MELODY, meta=[(0, mido.MetaMessage("key_signature", key="C")),
                            (384, mido.MetaMessage("key_signature", key="D"))]),
         0, ["换调"], {"Diao": 3}),
        ("MIDI 6/4 read in the metre of its notes", "six.mid", midi(WALTZ, WALTZ_BASS, numerator=6), 0,
         ["拍号 6/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 3/4 拍导入。"],
         {"TimeSignature": 1}),
        ("MIDI 1/4 read in the metre of its notes", "one.mid", midi(WALTZ, WALTZ_BASS, numerator=1), 0,
         ["拍号 1/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 3/4 拍导入。"],
         {"TimeSignature": 1}),
        ("MIDI without a key signature in the key of its notes", "nokey.mid",
         midi([(0, key) for key in (62, 64, 66, 67, 69, 71, 73, 74, 73, 71, 69, 67, 66, 64, 62)]),
         0, ["文件没有调号，按音符判断为 1=D。"], {"Diao": 4}),
        ("MIDI key signature the notes contradict", "liar.mid",
         midi([(0, key) for key in (62, 64, 66, 67, 69, 71, 73, 74, 73, 71, 69, 67, 66, 64, 62)],
              meta=[(0, mido.MetaMessage("key_signature", key="C"))]),
         0, ["调号 1=C 与音符不符，按音符判断为 1=D。"], {"Diao": 4}),
        ("MIDI song beyond the score's columns refused", "long-song.mid",
         midi([(0, 60), (0, 62, 96 * 4 * 1500)]), 1, ["歌曲太长，不能再增加小节。"], None),
        ("MIDI drum track left out", "drums.mid", midi(MELODY, DRUMS), 0, ["第 10 通道"],
         {"TimeSignature": 0}),
        ("MIDI with drums only refused", "onlydrums.mid", midi(DRUMS), 1, ["打击乐"], None),
        ("truncated MIDI refused", "cut.mid", whole[:len(whole) - 10], 1, ["超出了文件的末尾"],
         None),
        ("MIDI of format 2 refused", "format2.mid", whole[:9] + b"\x02" + whole[10:], 1,
         ["格式 2"], None),
        ("MIDI track claiming 2 GB refused", "huge.mid",
         whole[:18] + b"\x7f\xff\xff\xff" + whole[22:], 1, ["超出了文件的末尾"], None),
    ]


class RefusalsAndWarnings(WorkDir):
    def test_each_file(self):
        for name, file_name, content, status, words, header in refusals_and_warnings():
            with self.subTest(name):
                source = self.write(file_name, content)
                out = self.path(file_name + ".MUS")
                result = run_cli("import", source, "-o", out)
                errors = result.stderr.decode("utf-8", errors="replace")
                self.assertEqual(result.returncode, status, errors)
                for word in words:
                    self.assertIn(word, errors)
                if status:
                    self.assertTrue(errors.strip(), "a refusal without a reason")
                    self.assertFalse(os.path.exists(out), "a refused file made a song")
                else:
                    song = run_json(self, "dump", out)
                    self.assertEqual({key: song["header"][key] for key in header}, header)
                    assert_song_invariants(self, song)


class BatchImport(WorkDir):
    """Several files into one folder at once: the same songs as one by one, a line of result
    per file in the order given, status 1 when any failed."""

    def test_a_folder_of_files_imports_as_one_by_one(self):
        cases = refusals_and_warnings()
        os.mkdir(self.path("in"))
        # One file of each name: a.mid and a.musicxml would both make a.MUS.
        first_of_name = {}
        for _, file_name, content, _, _, _ in cases:
            first_of_name.setdefault(os.path.splitext(file_name)[0], (file_name, content))
        sources = [self.write(f"in/{file_name}", content)
                   for file_name, content in first_of_name.values()]
        result = run_cli("import", *sources, "-d", self.path("out"))
        lines = result.stdout.decode("utf-8").splitlines()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(lines), len(sources))
        for source, line in zip(sources, lines):
            stem = os.path.splitext(os.path.basename(source))[0]
            out = self.path(f"out/{stem}.MUS")
            alone = run_cli("import", source, "-o", self.path("alone.MUS"))
            with self.subTest(source=os.path.basename(source)):
                if alone.returncode:
                    self.assertEqual(line, f"{source}: failed")
                    self.assertFalse(os.path.exists(out))
                    self.assertIn(alone.stderr.decode("utf-8"), result.stderr.decode("utf-8"))
                else:
                    self.assertEqual(line, f"{source} -> {out}")
                    self.assertEqual(run_json(self, "dump", out),
                                     run_json(self, "dump", self.path("alone.MUS")))
                    for warning in alone.stderr.decode("utf-8").splitlines():
                        message = warning.removeprefix("lumora-cli import: ")
                        self.assertIn(f"lumora-cli import: {source}: {message}",
                                      result.stderr.decode("utf-8"))

        good = [self.write("a.musicxml", musicxml()), self.write("b.mid", midi(MELODY))]
        result = run_cli("import", *good, "--output-dir", self.path("made/here"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.path("made/here"))), ["a.MUS", "b.MUS"])

    def test_usage_errors_write_nothing(self):
        os.mkdir(self.path("x"))
        a, b = self.write("a.mid", midi(MELODY)), self.write("x/a.musicxml", musicxml())
        for args, words in (([a, b, "-d", self.path("out")], "would both be written to"),
                            ([a, b, "-o", self.path("one.MUS")], "several need --output-dir"),
                            ([a, "-o", self.path("one.MUS"), "-d", self.path("out")],
                             "cannot be given together"),
                            ([a], "--output is required")):
            with self.subTest(args=args):
                result = run_cli("import", *args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(words, result.stderr.decode("utf-8"))
                self.assertFalse(os.path.exists(self.path("out")))
                self.assertFalse(os.path.exists(self.path("one.MUS")))


class ImportedNames(WorkDir):
    """Names GBK cannot hold (a flat sign, an emoji, bytes that are no text) no longer fail an
    import: the song is made with one warning and keeps them whole."""

    STAND_IN_WARNING = "GBK不能表示"

    def import_names(self, file_name, content, *options):
        result = run_cli("import", self.write(file_name, content), *options, "-o",
                         self.path("names.MUS"))
        errors = result.stderr.decode("utf-8")
        self.assertEqual(result.returncode, 0, errors)
        self.assertEqual(errors.count(self.STAND_IN_WARNING), 1, errors)
        return run_json(self, "dump", self.path("names.MUS"))

    def test_musicxml_part_names_and_title(self):
        parts = ["B\u266d Trumpet", "\U0001f3b5", "Horn"]
        score = musicxml_parts(3).decode()
        for i, name in enumerate(parts):
            score = score.replace(f"Voice {i}<", f"{name}<")
        score = score.replace("<part-list>", "<work><work-title>B\u266d Blues</work-title></work>"
                              "<part-list>")
        data = score.encode().replace(b"Horn", b"Horn \xff\xfe")
        song = self.import_names("names.musicxml", data)
        self.assertEqual(song["header"]["Title"], "B\u266d Blues")
        self.assertEqual([line["name"] for line in song["lines"][1:4]],
                         ["B\u266d Trumpet", "\U0001f3b5", "Horn \ufffd\ufffd"])
        exported = self.path("names.musicxml.out")
        self.assertEqual(run_cli("export-musicxml", self.path("names.MUS"), exported).returncode, 0)
        with open(exported, encoding="utf-8") as f:
            self.assertIn("<part-name>B\u266d Trumpet</part-name>", f.read())

    def test_midi_track_names(self):
        file = mido.MidiFile(type=1, ticks_per_beat=96)
        for name, key in (("B\u266d Trumpet", 60), ("\U0001f3b5", 64)):
            # mido writes a name's characters as bytes: these are the name's UTF-8.
            raw = name.encode("utf-8").decode("latin-1")
            track = mido.MidiTrack([mido.MetaMessage("track_name", name=raw)])
            track += [mido.Message("note_on", note=key, velocity=64, time=0),
                      mido.Message("note_off", note=key, velocity=0, time=96)]
            file.tracks.append(track)
        data = io.BytesIO()
        file.save(file=data)
        # Both tracks are kept as lines, not only the melody.
        song = self.import_names("names.mid", data.getvalue(), "--all-parts")
        self.assertEqual(song["lines"][1]["name"], "B\u266d Trumpet")
        self.assertIn("\U0001f3b5", [line["name"] for line in song["lines"]])


def named_tracks(*tracks):
    """A format 1 file at 96 ticks per quarter of (name, channel, [(keys struck together,
    ticks)]) tracks, the notes one after the other."""
    file = mido.MidiFile(type=1, ticks_per_beat=96)
    for name, channel, notes in tracks:
        track = mido.MidiTrack([mido.MetaMessage("track_name", name=name)])
        for keys, ticks in notes:
            track += [mido.Message("note_on", channel=channel, note=k, velocity=64, time=0)
                      for k in keys]
            track += [mido.Message("note_off", channel=channel, note=k, velocity=0,
                                   time=ticks if i == 0 else 0) for i, k in enumerate(keys)]
        file.tracks.append(track)
    data = io.BytesIO()
    file.save(file=data)
    return data.getvalue()


class LeadSheet(WorkDir):
    """A MIDI file of another program comes in as its melody, the track a user would name; the
    other parts stay as melody lines with --all-parts, alone or in a batch, and --part names
    the melody."""

    PIANO = ("Piano", 0, [((48, 52, 55), 192), ((43, 47, 50), 192)] * 8)
    VOCAL = ("Vocal", 1, [((key,), 96) for key in (64, 65, 67, 64, 62, 64, 60, 62)] * 4)

    def lines_with_notes(self, path):
        song = run_json(self, "dump", path)
        assert_song_invariants(self, song)
        return [line["name"] for line in song["lines"][1:]
                if any(2 <= note & 0x1F <= 8 for _, note, _ in line["cells"])]

    def test_the_melody_alone_unless_all_parts(self):
        source = self.write("song.mid", named_tracks(self.PIANO, self.VOCAL))
        chosen = "主旋律取自第 2 个声部（Vocal）。"
        left_out = "其余 1 个声部"
        for options, lines, said, unsaid in (
                ([], ["Vocal"], [chosen, left_out], []),
                (["--all-parts"], ["Vocal", "Piano"], [chosen], [left_out]),
                (["--part", "1"], ["Piano"], [left_out], [chosen]),
                (["--part", "1", "--all-parts"], ["Piano", "Vocal"], [], [chosen, left_out])):
            for batch in (False, True):
                with self.subTest(options=options, batch=batch):
                    if batch:
                        out = self.path("batch/song.MUS")
                        result = run_cli("import", source, *options, "-d", self.path("batch"))
                    else:
                        out = self.path("alone.MUS")
                        result = run_cli("import", source, *options, "-o", out)
                    errors = result.stderr.decode("utf-8")
                    self.assertEqual(result.returncode, 0, errors)
                    self.assertEqual(self.lines_with_notes(out), lines)
                    for words in said:
                        self.assertIn(words, errors)
                    for words in unsaid:
                        self.assertNotIn(words, errors)


if __name__ == "__main__":
    main()
