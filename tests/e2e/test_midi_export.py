#!/usr/bin/env python3
"""lumora-cli export-midi: songs made with new and edit are exported, and every file is read
three ways: byte by byte here (chunk layout, one-byte delta-times, no running status), by mido
(python3-mido), whose events are compared with the list the song must give, and by timidity,
which must play it without complaint.

Needs Debian's python3 (for mido), timidity and the TimGM6mb SoundFont.
"""

import array
import os
import re
import subprocess
import wave

import mido

from lumora_e2e import BAR, WorkDir, main, run_cli, run_json

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"

MAKER = "made by Lumora"
FILLER = "Orvy"
FILLER_GAP = 97
TEMPO_120 = 500000  # microseconds per quarter note


def on(tick, key, channel=1, velocity=100):
    return (tick, "note_on", channel, key, velocity)


def off(tick, key, channel=1, velocity=100):
    return (tick, "note_off", channel, key, velocity)


def program(channel, number):
    return (0, "program_change", channel, number)


def merged(*lines):
    """The events of several lines as one list: by tick, and within a tick in the order the
    lines are given (the tick plays the lines in line order)."""
    return sorted((event for line in lines for event in line), key=lambda event: event[0])


def expected_file(notes, lines_end, *, programs=(program(0, 0), program(1, 0)),
                  tempo=TEMPO_120):
    """Every event of an exported file. lines_end is the tick on which the last line runs out
    of cells; the next tick finds no line playing and ends the export, and the end of track
    carries the tick counted after it, lines_end + 2. The filler text fills every stretch of
    97 ticks without an event, ahead of the events of the tick it falls on."""
    events = [(0, "set_tempo", tempo), (0, "text", MAKER), *programs]
    last = 0

    def fill(up_to):
        nonlocal last
        while last + FILLER_GAP <= up_to:
            last += FILLER_GAP
            events.append((last, "text", FILLER))

    for note in notes:
        assert note[0] >= last, f"expected events out of order at {note}"
        fill(note[0])
        events.append(note)
        last = note[0]
    end = lines_end + 2
    fill(end - 1)
    events.append((end, "end_of_track"))
    return events


def mido_events(path):
    """The file's events as mido reads them, with absolute ticks."""
    midi = mido.MidiFile(path)
    events = []
    tick = 0
    for message in midi.tracks[0]:
        tick += message.time
        if message.type in ("note_on", "note_off"):
            events.append((tick, message.type, message.channel, message.note, message.velocity))
        elif message.type == "program_change":
            events.append((tick, "program_change", message.channel, message.program))
        elif message.type == "set_tempo":
            events.append((tick, "set_tempo", message.tempo))
        elif message.type == "text":
            events.append((tick, "text", message.text))
        elif message.type == "end_of_track":
            events.append((tick, "end_of_track"))
        else:
            events.append((tick, message.type, str(message)))
    return midi, events


def track_bytes(tempo_bytes, programs, body, end_delta):
    """A whole file, built by hand: header chunk, the two meta events, the program changes,
    the body and the end of track."""
    data = (b"\x00\xff\x51\x03" + tempo_bytes + b"\x00\xff\x01" + bytes([len(MAKER)])
            + MAKER.encode("ascii") + b"".join(b"\x00" + bytes([0xC0 + ch, p])
                                               for ch, p in programs)
            + body + bytes([end_delta]) + b"\xff\x2f\x00")
    return (b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk" + len(data).to_bytes(4, "big")
            + data)


def filler_bytes(delta=FILLER_GAP):
    return bytes([delta]) + b"\xff\x01\x04" + FILLER.encode("ascii")


def melody(song, line=1):
    """(note byte, attribute byte) of every cell of a line, in column order."""
    return [(note, attr) for _, note, attr in song["lines"][line]["cells"]]


class ExportTest(WorkDir):
    """Each test makes its songs, exports them and checks the files; timidity plays every
    exported file in the background and is waited for at the end of the test."""

    def setUp(self):
        super().setUp()
        self.renders = []
        self.count = 0

    def tearDown(self):
        try:
            for path, sounding, process in self.renders:
                self.check_render(path, sounding, process)
        finally:
            for _, _, process in self.renders:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            super().tearDown()

    def run_ok(self, *args):
        result = run_cli(*args)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode(errors='replace')}")
        self.assertEqual(result.stderr, b"", f"{args}")
        return result

    def song(self, *edit_args, key=None):
        """A new song in 4/4 (in C unless key is given), edited with edit_args."""
        self.count += 1
        path = self.path(f"song{self.count}.MUS")
        self.run_ok("new", *(("--key", key) if key else ()), "-o", path)
        if edit_args:
            self.run_ok("edit", path, "-o", path, *edit_args)
        return path

    def dump(self, path):
        return run_json(self, "dump", path)

    def export(self, song, *options):
        """Exports the song; returns the file's bytes and its events as mido reads them."""
        self.count += 1
        out = self.path(f"out{self.count}.mid")
        before = self.read(os.path.basename(song))
        self.run_ok("export-midi", song, out, *options)
        self.assertEqual(self.read(os.path.basename(song)), before,
                         "exporting changed the song file")
        data = self.read(os.path.basename(out))
        self.check_layout(data)
        midi, events = mido_events(out)
        self.assertEqual((midi.type, midi.ticks_per_beat, len(midi.tracks)), (0, 96, 1))
        sounding = any(event[1] == "note_on" for event in events)
        self.renders.append((out, sounding, subprocess.Popen(
            ["timidity", "-x", f"soundfont {SOUNDFONT}", "-Ow", "-o", out + ".wav", out],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)))
        return data, events

    def check_layout(self, data):
        """The chunk layout and the track read by hand: every delta-time one byte of at most
        97, every channel event with its own status byte, the end of track last."""
        self.assertEqual(data[:18], b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk")
        self.assertEqual(int.from_bytes(data[18:22], "big"), len(data) - 22)
        pos = 22
        last = None
        while pos < len(data):
            delta, status = data[pos], data[pos + 1]
            self.assertLessEqual(delta, FILLER_GAP, f"delta-time at byte {pos}")
            if status == 0xFF:
                size = 4 + data[pos + 3]
                self.assertLess(data[pos + 3], 0x80, f"meta event length at byte {pos}")
            elif status & 0xF0 in (0x80, 0x90):
                size = 4
            elif status & 0xF0 == 0xC0:
                size = 3
            else:
                self.fail(f"byte {pos + 1} is {status:#04x}, no status byte this file uses")
            self.assertTrue(all(b < 0x80 for b in data[pos + 2:pos + size]) or status == 0xFF,
                            f"data bytes of the event at byte {pos}")
            last = data[pos + 1:pos + size]
            pos += size
        self.assertEqual(pos, len(data), "the last event runs past the end of the file")
        self.assertEqual(last, b"\xff\x2f\x00", "the track does not end with the end of track")

    def check_render(self, path, sounding, process):
        output, _ = process.communicate(timeout=120)
        text = output.decode(errors="replace")
        name = os.path.basename(path)
        self.assertEqual(process.returncode, 0, f"timidity on {name}: {text}")
        complaints = [line for line in text.splitlines()
                      if re.search(r"warning|error|not a midi|lost totally: [1-9]", line, re.I)]
        self.assertEqual(complaints, [], f"timidity on {name}")
        self.assertIn("Format: 0  Tracks: 1  Divisions: 96", text, name)
        with wave.open(path + ".wav", "rb") as wav:
            self.assertEqual(wav.getsampwidth(), 2)
            samples = array.array("h", wav.readframes(wav.getnframes()))
        self.assertGreater(len(samples), 0, f"timidity wrote no samples for {name}")
        if sounding:
            self.assertGreater(max(abs(s) for s in samples), 328, f"{name} renders silent")


class FileLayout(ExportTest):
    def test_startup_song_is_57_bytes(self):
        data, events = self.export(self.song())
        # Both lines run out on the first tick and the second ends the export.
        self.assertEqual(data, track_bytes(b"\x07\xa1\x20", [(0, 0), (1, 0)], b"", 2))
        self.assertEqual(len(data), 57)
        self.assertEqual(events, expected_file([], 0))

    def test_two_notes_at_each_tempo(self):
        """The tempo event follows the song's tempo; the ticks do not."""
        notes = self.song("--write", "1:1:2:0", "--write", "1:3:3:0")
        self.assertEqual(melody(self.dump(notes)),
                         [(BAR, 0), (2, 0), (3, 0), (1, 0), (1, 0), (BAR, 0)])
        body = (b"\x00\x91\x3c\x64" + b"\x60\x81\x3c\x64" + b"\x00\x91\x3e\x64"
                + b"\x60\x81\x3e\x64" + filler_bytes())
        for tempo, tempo_bytes, microseconds in ((120, b"\x07\xa1\x20", 500000),
                                                 (100, b"\x09\x27\xc0", 600000),
                                                 (70, b"\x0d\x14\x36", 857142)):
            with self.subTest(tempo=tempo):
                song = self.path(f"tempo{tempo}.MUS")
                self.run_ok("edit", notes, "-o", song, "--tempo", str(tempo))
                data, events = self.export(song)
                self.assertEqual(data, track_bytes(tempo_bytes, [(0, 0), (1, 0)], body, 97))
                self.assertEqual(events, expected_file(
                    [on(0, 60), off(96, 60), on(96, 62), off(192, 62)], 384,
                    tempo=microseconds))
                self.assertEqual(self.dump(song)["header"]["Tempo"], tempo)

    def test_fillers_through_a_long_silence(self):
        """Four measures: a quarter note, rests, and a note on the last beat."""
        song = self.song("--write", "1:1:2:0", "--write", "1:10:1:0", "--write", "1:19:1:0",
                         "--write", "1:28:1:0", "--write", "1:34:3:0")
        self.assertEqual(melody(self.dump(song)),
                         [(BAR, 0), (2, 0)] + [(1, 0)] * 3
                         + ([(BAR, 0)] + [(1, 0)] * 4) * 2
                         + [(BAR, 0)] + [(1, 0)] * 3 + [(3, 0), (BAR, 0)])
        _, events = self.export(song)
        fillers = [event[0] for event in events if event[1:] == ("text", FILLER)]
        self.assertEqual(fillers, [96 + 97 * k for k in range(1, 14)])
        self.assertEqual(events, expected_file(
            [on(0, 60), off(96, 60), on(1440, 62), off(1536, 62)], 1536))


class Melody(ExportTest):
    def test_key_shift_and_octave_dots(self):
        """Degrees 1, 2, 3 and a low 5: keys from F# upwards sound below the written pitch."""
        writes = ("--write", "1:1:2:0", "--write", "1:3:3:0", "--write", "1:5:4:0",
                  "--write", "1:7:6:0x90")
        for key, keys in (("C", (60, 62, 64, 55)), ("G", (55, 57, 59, 50)),
                          ("F", (65, 67, 69, 60)), ("#F", (54, 56, 58, 49)),
                          ("bB", (58, 60, 62, 53))):
            with self.subTest(key=key):
                _, events = self.export(self.song(*writes, key=key))
                a, b, c, d = keys
                self.assertEqual(events, expected_file(
                    [on(0, a), off(96, a), on(96, b), off(192, b), on(192, c),
                     off(288, c), on(288, d), off(384, d)], 384))

    def test_eighths_mark_dot_rest_and_triplet(self):
        song = self.song("--write", "1:1:2:1", "--write", "1:2:3:1", "--write", "1:4:4:0",
                         "--write", "1:6:13:0", "--write", "1:4:16:0",
                         "--write", "1:10:0x42:1", "--write", "1:11:0x43:1",
                         "--write", "1:12:0x44:1")
        self.assertEqual(melody(self.dump(song)),
                         [(BAR, 0), (2, 1), (3, 1), (16, 0), (4, 0), (13, 0), (1, 1),
                          (0x42, 1), (0x43, 1), (0x44, 1), (BAR, 0)])
        _, events = self.export(song)
        # The tempo mark takes no time, the dot holds the 3 on, the rest switches it off.
        self.assertEqual(events, expected_file(
            [on(0, 60), off(48, 60), on(48, 62), off(96, 62), on(96, 64), off(240, 64),
             on(288, 60), off(320, 60), on(320, 62), off(352, 62), on(352, 64),
             off(384, 64)], 384))

    def test_ties_dashes_and_the_last_note(self):
        """1~1 is one note; 2~3 strikes both; 3~|3 holds across the bar line; the 5 held by
        two dashes sounds up to the closing bar line, where it is switched off."""
        song = self.song("--write", "1:1:0x22:0", "--write", "1:3:2:0",
                         "--write", "1:5:0x23:0", "--write", "1:7:0x24:0",
                         "--write", "1:10:4:0", "--write", "1:12:6:0",
                         "--write", "1:14:14:0", "--write", "1:16:14:0")
        self.assertEqual(melody(self.dump(song)),
                         [(BAR, 0), (0x22, 0), (2, 0), (0x23, 0), (0x24, 0), (BAR, 0),
                          (4, 0), (6, 0), (14, 0), (14, 0), (BAR, 0)])
        _, events = self.export(song)
        self.assertEqual(events, expected_file(
            [on(0, 60), off(192, 60), on(192, 62), off(288, 62), on(288, 64),
             off(480, 64), on(480, 67), off(768, 67)], 768))

    def test_accidentals_last_until_the_bar_line(self):
        """| #4 2 4 5 | 4 b7 7 natural-7 |"""
        song = self.song("--write", "1:1:5:0", "--write", "1:3:3:0", "--write", "1:5:5:0",
                         "--write", "1:7:6:0", "--write", "1:10:5:0", "--write", "1:12:8:0",
                         "--write", "1:14:8:0", "--write", "1:16:8:0",
                         # right to left, so that each insertion leaves the columns before
                         # it in place
                         "--write", "1:16:11:0", "--write", "1:12:10:0",
                         "--write", "1:1:9:0")
        self.assertEqual(melody(self.dump(song)),
                         [(BAR, 0), (9, 0), (5, 0), (3, 0), (5, 0), (6, 0), (BAR, 0),
                          (5, 0), (10, 0), (8, 0), (8, 0), (11, 0), (8, 0), (BAR, 0)])
        _, events = self.export(song)
        self.assertEqual(events, expected_file(
            [on(0, 66), off(96, 66), on(96, 62), off(192, 62), on(192, 66), off(288, 66),
             on(288, 67), off(384, 67), on(384, 65), off(480, 65), on(480, 70),
             off(576, 70), on(576, 70), off(672, 70), on(672, 71), off(768, 71)], 768))

    def test_resume_column_leaves_out_earlier_notes_and_keeps_their_time(self):
        song = self.song("--write", "1:1:2:0", "--write", "1:3:3:0", "--write", "1:5:4:0",
                         "--write", "1:7:5:0")
        self.assertEqual(melody(self.dump(song)),
                         [(BAR, 0), (2, 0), (3, 0), (4, 0), (5, 0), (BAR, 0)])
        # The first note off written is that of a note whose note on was left out.
        third = [off(192, 62), on(192, 64), off(288, 64), on(288, 65), off(384, 65)]
        fourth = third[2:]
        for column, notes in (("0", [on(0, 60), off(96, 60), on(96, 62)] + third),
                              ("4", third), ("5", third), ("6", fourth), ("7", fourth),
                              ("100", [])):
            with self.subTest(resume_column=column):
                _, events = self.export(song, "--resume-column", column)
                self.assertEqual(events, expected_file(notes, 384))

    def test_programs_channels_and_volumes_of_the_lines(self):
        """A program change for every line that plays, in line order, on its channel; a lyrics
        line plays no part; each line's notes carry its volume, note offs too."""
        song = self.song("--write", "1:1:2:0", "--kind", "2:歌词", "--kind", "3:旋律",
                         "--write", "3:1:6:0", "--instrument", "1:40", "--volume", "1:90",
                         "--instrument", "3:24", "--volume", "3:80", "--channel", "3:5")
        dumped = self.dump(song)
        self.assertEqual(melody(dumped, 3), [(BAR, 0), (6, 0)] + [(1, 0)] * 3 + [(BAR, 0)])
        _, events = self.export(song)
        self.assertEqual(events, expected_file(
            [on(0, 60, 1, 90), on(0, 67, 5, 80), off(96, 60, 1, 90), off(96, 67, 5, 80)], 384,
            programs=(program(0, 0), program(1, 40), program(5, 24))))


class Accompaniment(ExportTest):
    """Two measures: the chord line holds C with "分解和弦" (pattern 2) on the first beat and F
    with pattern 0 on the third beat of the second measure; line 2 is a drum line with
    "快速1" (pattern 2) on the first beat. The chord figure sounds an octave below its
    voicing; the drums play on channel 9."""

    def make_song(self):
        song = self.song("--write", "1:1:1:0", "--write", "1:10:1:0", "--kind", "2:打击乐器",
                         "--chord", "1:96:2", "--chord", "14:192:0", "--drum", "2:1:2")
        dumped = self.dump(song)
        rest = [(1, 0)] * 3
        self.assertEqual(melody(dumped, 0), [(BAR, 0), (96, 2), *rest, (BAR, 0), (1, 0), (1, 0),
                                             (192, 0), (1, 0), (BAR, 0)])
        self.assertEqual(melody(dumped, 2), [(BAR, 0), (1, 2), *rest, (BAR, 0), (1, 0), *rest,
                                             (BAR, 0)])
        self.assertEqual(dumped["lines"][2]["Chanel"], 2)
        return song

    @staticmethod
    def expected_notes():
        ch = 0
        chords = [
            # group 1: the bass, slot 5 (60), one half note; group 0: the broken chord,
            # slots 0 3 2 3 1 3 2 3 in eighths (slot 0 silent, slot 3 67, slot 2 72, slot 1 76)
            on(0, 48, ch), on(48, 55, ch),
            off(96, 55, ch), on(96, 60, ch), off(144, 60, ch), on(144, 55, ch),
            off(192, 55, ch), on(192, 64, ch), off(240, 64, ch), on(240, 55, ch),
            off(288, 55, ch), on(288, 60, ch), off(336, 60, ch), on(336, 55, ch),
            # the bar line stops both groups and restarts the figure: each group switches its
            # key off again on its first step
            off(384, 55, ch), off(384, 48, ch), off(384, 55, ch), off(384, 48, ch),
            on(384, 48, ch), on(432, 55, ch), off(480, 55, ch), on(480, 60, ch),
            off(528, 60, ch), on(528, 55, ch),
            # F on beat 3 restarts the pattern in force with F's voicing (bass 57, slot 3 69,
            # slot 2 72)
            off(576, 55, ch), off(576, 48, ch), off(576, 55, ch), off(576, 48, ch),
            on(576, 45, ch), on(624, 57, ch), off(672, 57, ch), on(672, 60, ch),
            off(720, 60, ch), on(720, 57, ch),
            # the closing bar line stops both groups once, and nothing is struck there
            off(768, 57, ch), off(768, 45, ch),
        ]
        figure = [36, 69, 38, 69, 36, 69, 38, 69]
        drums = []
        for start in (0, 384):
            for step, key in enumerate(figure):
                if step:
                    drums.append(off(start + 48 * step, figure[step - 1], 9))
                elif start:
                    # the bar line's stop and the restarted first step
                    drums += [off(start, 69, 9), off(start, 69, 9)]
                drums.append(on(start + 48 * step, key, 9))
        drums.append(off(768, 69, 9))
        return merged(chords, drums)

    def test_chord_and_drum_lines(self):
        song = self.make_song()
        _, events = self.export(song)
        # The drum line's program change goes out on the channel it has when the export
        # starts; playing it moves it to channel 9, but not in the song file.
        self.assertEqual(events, expected_file(
            self.expected_notes(), 768,
            programs=(program(0, 0), program(1, 0), program(2, 0))))

    def test_resume_column_keeps_the_pattern_position(self):
        # Column 12 is the second beat of the second measure, reached on tick 480.
        song = self.make_song()
        self.assertEqual(self.dump(song)["lines"][0]["cells"][7][0], 12)
        _, events = self.export(song, "--resume-column", "12")
        self.assertEqual(events, expected_file(
            [event for event in self.expected_notes() if event[0] >= 480], 768,
            programs=(program(0, 0), program(1, 0), program(2, 0))))


class CommandLine(WorkDir):
    def test_failures(self):
        song = self.path("song.MUS")
        self.assertEqual(run_cli("new", "-o", song).returncode, 0)
        out = self.path("out.mid")
        for args, status in (
                ((self.path("missing.MUS"), out), 1),
                ((song, self.path("no-such-folder/out.mid")), 1),
                ((), 2),
                ((song,), 2),
                ((song, out, self.path("third.mid")), 2),
                ((song, out, "--resume-column"), 2),
                ((song, out, "--resume-column", "x"), 2),
                ((song, out, "--resume-column", "5x"), 2),
                ((song, out, "--resume-column", "-1"), 2),
                ((song, out, "--resume-column", "10001"), 2)):
            with self.subTest(args=args):
                try:
                    result = run_cli("export-midi", *args)
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertNotEqual(result.stderr, b"")
                    self.assertFalse(os.path.exists(out))
                finally:
                    if os.path.exists(out):
                        os.remove(out)


if __name__ == "__main__":
    main()
