#!/usr/bin/env python3
"""lumora-cli edit --auto-chords, --auto-bass, --auto-drums and --set-key, checked through dump,
and a whole accompanied song exported and read back by mido (python3-mido).

Melodies are written as quarter notes on line 1: in 4/4 a measure m (from 0) has its bar line
at column 9m and its beats at 9m + 1, 3, 5 and 7, and writing on the column after the closing
bar line adds the next measure. A degree d is the note byte d + 1.

Needs Debian's python3 (for mido).
"""

import mido

from lumora_e2e import BAR, WorkDir, main, run_cli, run_json
from test_edit import EditCase, cells, write

UNSURE_KEY = "对不起,我不能确定该曲的调性，请你编写更长的旋律。"
TOO_SHORT = "请将歌曲主旋律输完，再试。"
NO_BASS_LINE = "没有空间供您配置低声部"
NO_DRUM_LINE = "找不到合适的行来配置打击乐器，请将某一行的属性设为'打击乐器'再试一次。"
BASS_NAME = "自动配置低声部"

AUTO_CHORDS = ("--auto-chords",)
AUTO_BASS = ("--auto-bass",)
AUTO_DRUMS = ("--auto-drums",)

C, F, G, AM, E_MAJOR = 96, 192, 224, 36, 160
SHARP = 9
TIE = 0x20

# Four measures with one clear winner each: "C", "F", "G", "Am"; more time on G (4) than on
# A (3), so the major order, and no warning.
C_F_G_AM = [[1, 3, 5, 5], [4, 6, 1, 4], [5, 7, 2, 5], [6, 1, 3, 6]]


def melody(measures, line=1):
    """Quarter notes, one list of degrees (0 for a rest) per measure."""
    return [write(line, 9 * m + 1 + 2 * beat, degree + 1 if degree else 1)
            for m, degrees in enumerate(measures) for beat, degree in enumerate(degrees)]


def chord(col, code, pattern=0):
    return ("--chord", f"{col}:{code}:{pattern}")


def kind(line, name):
    return ("--kind", f"{line}:{name}")


def first_beats(song, line=0):
    """(note, attribute) on the first beat of each measure of a line."""
    found = []
    line_cells = cells(song, line)
    for (col, note, _), following in zip(line_cells, line_cells[1:]):
        if note == BAR and following[1] != BAR:
            found.append(tuple(following[1:]))
    return found


def chords_of(song):
    return [note for note, _ in first_beats(song)]


class AutoChords(EditCase):
    def test_key_warning_and_the_order_of_the_candidates(self):
        for name, measures, warning, expected in [
            # No G and no A: the warning, and in the minor order "Am" ties with "C" and wins.
            ("C and E only", [[1, 3, 1, 3]], True, [AM]),
            # A measure of E: "C", "Am", "Em" and "E" tie; the order decides.
            ("E, then G: major", [[3, 3, 3, 3], [5, 5, 5, 5]], False, [C, C]),
            ("E, then A: minor", [[3, 3, 3, 3], [6, 6, 6, 6]], False, [AM, AM]),
            # Equal time on G and A, and still only one warning for the whole song.
            ("G and A equal", [[5, 6, 5, 6], [3, 3, 3, 3]], True, [AM, AM]),
        ]:
            with self.subTest(name):
                self.new()
                song = self.edit(melody(measures), AUTO_CHORDS,
                                 stderr=[UNSURE_KEY] if warning else [])
                self.assertEqual(chords_of(song), expected)

    def test_the_clear_winner_of_each_measure(self):
        self.new()
        song = self.edit(melody(C_F_G_AM), AUTO_CHORDS)
        self.assertEqual(chords_of(song), [C, F, G, AM])
        # Only the first beats change; the other beats keep their ".".
        self.assertEqual([note for _, note, _ in cells(song, 0) if note not in (BAR, 1)],
                         [C, F, G, AM])

    def test_tie_over_the_bar_line_keeps_its_sharp(self):
        # Measure 1: 1 1 1 #5 tied to the 5 that opens measure 2, then 3. With the sharp kept,
        # measure 2 holds G# and E, which only "E" (E major) has both of; without it G and E
        # would give "C". The sharp itself ends at the bar line.
        self.new()
        tied = [write(1, 1, 2), write(1, 3, 2), write(1, 5, 2), write(1, 7, 6 | TIE),
                write(1, 10, 6), write(1, 12, 4), write(1, 7, SHARP)]
        song = self.edit(tied)
        self.assertEqual(cells(song, 1)[4:8], [[7, SHARP, 0], [8, 6 | TIE, 0], [10, BAR, 0],
                                               [11, 6, 0]])
        # No G and no A anywhere once the tie carries the sharp: the minor order.
        song = self.edit(AUTO_CHORDS, stderr=[UNSURE_KEY])
        self.assertEqual(chords_of(song), [AM, E_MAJOR])

        # The same melody without the tie: measure 2 starts on a plain G.
        self.new()
        untied = [op if op != write(1, 7, 6 | TIE) else write(1, 7, 6) for op in tied]
        song = self.edit(untied, AUTO_CHORDS)
        self.assertEqual(chords_of(song)[1], C)

    def test_pattern_numbers_and_measures_without_notes(self):
        # Chords chosen by hand with pattern 5 on every measure; measure 3 holds only rests.
        self.new()
        by_hand = [chord(9 * m + 1, 132, 5) for m in range(4)]
        song = self.edit(melody([[1, 3, 5, 5], [4, 6, 1, 4], [0, 0, 0, 0], [5, 7, 2, 5]]),
                         by_hand)
        self.assertEqual(first_beats(song), [(132, 5)] * 4)
        song = self.edit(AUTO_CHORDS)
        # The first measure's cell gets "节奏1" (3), the second's 0, later cells keep their
        # pattern, and the measure of rests keeps its chord.
        self.assertEqual(first_beats(song), [(C, 3), (F, 0), (132, 5), (G, 5)])

    def test_pattern_3_on_column_1_even_without_a_chord(self):
        self.new()
        song = self.edit(melody([[0, 0, 0, 0], [1, 1, 1, 1]]), AUTO_CHORDS, stderr=[UNSURE_KEY])
        self.assertEqual(first_beats(song), [(1, 3), (AM, 0)])

    def test_chords_are_named_in_the_song_key(self):
        for key, diao, expected in [
            ("C", 3, [C, F, G, AM]),
            ("D", 4, [128, 224, 32, 68]),  # D G A Bm
            ("#F", 0x16, [208, 64, 112, 148]),  # #F B #C #Dm
            ("bB", 0x22, [72, 168, 192, 228]),  # bB bE F Gm
            ("bE", 0x25, [168, 40, 72, 100]),  # bE bA bB Cm
        ]:
            with self.subTest(key=key):
                self.new("--key", key)
                song = self.edit(melody(C_F_G_AM), AUTO_CHORDS)
                self.assertEqual(song["header"]["Diao"], diao)
                self.assertEqual(chords_of(song), expected)


class KeyChange(EditCase):
    def test_chords_move_and_the_melody_stays(self):
        for start, keys, expected in [
            ("C", [("G", 7, [G, C, 128, 164])], None),  # G C D Em
            # The interval is 0, yet the chord takes the flat name of the new key.
            ("#F", [("bG", 0x27, [136, 0x4E, 232])], [112, 0x36, 208]),  # #C #Am7 #F
            ("C", [("bB", 0x22, [72, 168, 192, 228]), ("C", 3, [C, F, G, AM])], None),
            ("C", [("C", 3, [C, F, G, AM])], None),
        ]:
            with self.subTest(start=start, keys=[key for key, _, _ in keys]):
                self.new("--key", start)
                codes = expected or [C, F, G, AM]
                song = self.edit(melody([[1, 0, 0, 0]] * len(codes)),
                                 [chord(9 * m + 1, code, 2 + m) for m, code in enumerate(codes)])
                self.assertEqual(chords_of(song), codes)
                before = song
                for key, diao, chords in keys:
                    song = self.edit("--set-key", key)
                    self.assertEqual(song["header"]["Diao"], diao)
                    self.assertEqual(first_beats(song),
                                     [(code, 2 + m) for m, code in enumerate(chords)])
                    for line in range(1, len(song["lines"])):
                        self.assertEqual(song["lines"][line], before["lines"][line])
                    self.assertEqual(
                        [(c, n) for c, n, _ in cells(song, 0) if n <= 30],
                        [(c, n) for c, n, _ in cells(before, 0) if n <= 30])


class AutoBass(EditCase):
    def expected_bass_line(self, song, first_beat_notes):
        """The chord line's measures as rests, with the given (note, attribute) on the first
        beat of each measure."""
        notes = iter(first_beat_notes)
        expected = []
        previous = None
        for col, note, _ in cells(song, 0):
            if note == BAR:
                expected.append([col, BAR, 0])
            elif previous == BAR:
                expected.append([col, *next(notes)])
            else:
                expected.append([col, 1, 0])
            previous = note
        return expected

    def check_bass_line(self, song, line, first_beat_notes):
        bass = song["lines"][line]
        self.assertEqual((bass["name"], bass["yueqi_bianhao"], bass["shuxing"]),
                         (BASS_NAME, 3, "旋律"))
        self.assertEqual(bass["cells"], self.expected_bass_line(song, first_beat_notes))

    # C, F, G and Am take slot 5 of their voicings: 60, 57, 59, 57.
    C_F_G_AM_BASS = [(2, 144), (7, 160), (8, 160), (7, 160)]

    def test_bass_notes_from_the_chords_and_a_second_run(self):
        self.new()
        song = self.edit(melody(C_F_G_AM), AUTO_CHORDS, AUTO_BASS)
        self.assertEqual(chords_of(song), [C, F, G, AM])
        # Line 2 has no kind but is never taken; line 3 is the first free line.
        self.assertEqual(song["lines"][2]["shuxing"], "")
        self.check_bass_line(song, 3, self.C_F_G_AM_BASS)
        first = song

        # A second run, after other chords were chosen by hand, rebuilds the same line.
        song = self.edit(chord(1, 128, 0), chord(28, 164, 0), AUTO_BASS)
        self.check_bass_line(song, 3, [(7, 160), (7, 160), (8, 160), (8, 160)])  # D F G Em
        self.assertEqual(song["lines"][4], first["lines"][4])
        self.assertEqual([line["name"] for line in song["lines"]].count(BASS_NAME), 1)

    def test_measure_without_a_chord_keeps_its_rest(self):
        # Lines 3 and 4 have a kind, so the bass goes to line 5.
        self.new()
        song = self.edit(melody([[1, 1, 1, 1]] * 3), kind(3, "旋律"), kind(4, "打击乐器"),
                         chord(1, C, 2), chord(19, E_MAJOR, 0), AUTO_BASS)
        self.check_bass_line(song, 5, [(2, 144), (1, 0), (8, 160)])

    def test_refusals_change_nothing(self):
        self.new()
        before = self.dump()
        self.assertRefused(before, AUTO_BASS, AUTO_DRUMS, messages=[TOO_SHORT, TOO_SHORT])

        self.new()
        full = self.edit(melody(C_F_G_AM), AUTO_CHORDS,
                         [kind(line, "旋律") for line in range(2, 21)])
        self.assertRefused(full, AUTO_BASS, AUTO_DRUMS, messages=[NO_BASS_LINE, NO_DRUM_LINE])


class AutoDrums(EditCase):
    def test_pattern_from_time_signature_and_tempo(self):
        for time, tempo, pattern in [
            ("4/4", 150, 2), ("4/4", 200, 2), ("4/4", 149, 5), ("4/4", 130, 5),
            ("4/4", 129, 6), ("4/4", 100, 6), ("4/4", 99, 17), ("4/4", 80, 17),
            ("4/4", 79, 30), ("4/4", 60, 30),
            ("2/4", 150, 2), ("2/4", 149, 5), ("2/4", 129, 6), ("2/4", 99, 17), ("2/4", 79, 30),
            ("3/4", 200, 14), ("3/4", 130, 14), ("3/4", 129, 31), ("3/4", 80, 31),
            ("3/4", 79, 32), ("3/4", 60, 32),
        ]:
            with self.subTest(time=time, tempo=tempo):
                self.new("--time", time)
                song = self.edit(write(1, 1, 2), "--tempo", str(tempo), AUTO_DRUMS)
                drums = song["lines"][2]
                self.assertEqual(drums["shuxing"], "打击乐器")
                self.assertEqual(drums["cells"],
                                 [[col, note, pattern if col == 1 else 0]
                                  for col, note, _ in cells(song, 0)])

    def test_highest_drum_line_is_rewritten(self):
        self.new()
        song = self.edit(melody(C_F_G_AM), AUTO_CHORDS, kind(7, "打击乐器"), kind(12, "打击乐器"),
                         ("--drum", "7:3:20"), ("--drum", "12:12:20"), ("--drum", "12:1:8"))
        before = song
        for run in range(2):
            with self.subTest(run=run):
                song = self.edit(AUTO_DRUMS)
                self.assertEqual(song["lines"][7], before["lines"][7])
                self.assertEqual(song["lines"][2], before["lines"][2])
                # Chords and their pattern numbers become plain beats.
                self.assertEqual(cells(song, 12),
                                 [[col, BAR if note == BAR else 1, 6 if col == 1 else 0]
                                  for col, note, _ in cells(song, 0)])


class AccompaniedExport(WorkDir):
    """A melody written with edit, accompanied automatically, exported and read by mido."""

    def run_ok(self, *args):
        result = run_cli(*args)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode(errors='replace')}")
        return result

    def accompanied_notes(self, *new_args):
        """The melody C_F_G_AM with automatic chords, bass (on channel 6) and drums, exported:
        the struck keys as (tick, key) by channel."""
        song = self.path("song.MUS")
        out = self.path("song.mid")
        self.run_ok("new", *new_args, "-o", song)
        ops = [arg for op in melody(C_F_G_AM) for arg in op]
        self.run_ok("edit", song, "-o", song, *ops, "--channel", "3:6")
        self.run_ok("edit", song, "-o", song, "--auto-chords", "--auto-bass", "--auto-drums")
        dumped = run_json(self, "dump", song)
        self.assertEqual(dumped["lines"][2]["shuxing"], "打击乐器")
        bass = dumped["lines"][3]
        self.assertEqual(bass["name"], BASS_NAME)
        self.assertEqual(bass["Chanel"], 6)
        self.run_ok("export-midi", song, out)

        midi = mido.MidiFile(out)
        notes = {}
        tick = 0
        for message in midi.tracks[0]:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.setdefault(message.channel, []).append((tick, message.note))
        return notes

    def test_every_part_sounds_on_its_channel(self):
        notes = self.accompanied_notes()
        self.assertEqual(sorted(notes), [0, 1, 6, 9])
        # The melody as written, degree 1 = 60 in C.
        scale = {1: 60, 2: 62, 3: 64, 4: 65, 5: 67, 6: 69, 7: 71}
        self.assertEqual([key for _, key in notes[1]],
                         [scale[d] for measure in C_F_G_AM for d in measure])
        # One bass note a measure, C3 A2 B2 A2, on the measures' first beats.
        self.assertEqual(notes[6], [(0, 48), (384, 45), (768, 47), (1152, 45)])
        # Each measure's chord notes are tones of its chord.
        tones = [{0, 4, 7}, {5, 9, 0}, {7, 11, 2}, {9, 0, 4}]
        for measure, allowed in enumerate(tones):
            keys = {key % 12 for t, key in notes[0] if 384 * measure <= t < 384 * (measure + 1)}
            self.assertTrue(keys and keys <= allowed, f"measure {measure}: {keys}")
        self.assertIn(36, {key for _, key in notes[9]})

    def test_the_bass_sounds_in_the_song_key(self):
        # The chords follow the key; each bass note sounds their voicing's middle tone an
        # octave down, the melody moved by the key as the melody player moves it.
        for key, shift, bass in [
            ("F", 5, [45, 46, 48, 45]),  # F bB C Dm: A2 bB2 C3 A2
            ("bE", 3, [46, 44, 46, 43]),  # bE bA bB Cm: bB2 bA2 bB2 G2
            ("#F", -6, [46, 47, 49, 46]),  # #F B #C #Dm: #A2 B2 #C3 #A2
        ]:
            with self.subTest(key=key):
                notes = self.accompanied_notes("--key", key)
                self.assertEqual(notes[1][0], (0, 60 + shift))
                self.assertEqual(notes[6], [(384 * m, k) for m, k in enumerate(bass)])


if __name__ == "__main__":
    main()
