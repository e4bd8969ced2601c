#!/usr/bin/env python3
"""lumora-cli edit --style: every arrangement style applied to the same 16-measure melody in 4/4
and in 3/4, exported with export-midi and read back by mido (python3-mido), and rendered to WAV.

The melody is written as quarter notes on line 1 (a measure m, from 0, has its bar line at
column (beats * 2 + 1) * m and its beats right after it, two columns apart), four measures of
C, Am, F and G over and over. In the export a quarter is 96 ticks.

Needs Debian's python3 (for mido).
"""

import array
import wave

import mido

from lumora_e2e import WorkDir, main, run_cli, run_json

# id, General MIDI programs of the chord line, the bass line and the pad or guitar line (None:
# the style has none), and whether its drums and chords swing.
STYLES = [
    ("POP1", 0, 33, 48, False),
    ("POP2", 4, 34, 25, False),
    ("Rock1", 29, 34, None, False),
    ("Rock2", 30, 33, 18, False),
    ("Rock3", 27, 33, 16, True),
    ("Jazz1", 26, 32, None, True),
    ("Jazz2", 0, 32, 49, True),
    ("Country1", 25, 32, 105, False),
]

MEASURES = 16
C_AM_F_G = {4: [[1, 3, 5, 5], [6, 1, 3, 6], [4, 6, 1, 4], [5, 7, 2, 5]],
            3: [[1, 3, 5], [6, 1, 3], [4, 6, 1], [5, 7, 5]]}
CHORD_CHANNEL, BASS_CHANNEL, EXTRA_CHANNEL, DRUM_CHANNEL = 0, 3, 4, 9
BASS_NAME = "自动配置低声部"
EXTRA_NAME = "配器风格声部"
MAJOR_SCALE = {0, 2, 4, 5, 7, 9, 11}


def melody_ops(beats):
    ops = []
    for m in range(MEASURES):
        degrees = C_AM_F_G[beats][m % 4]
        for b, degree in enumerate(degrees):
            ops += ["--write", f"1:{(2 * beats + 1) * m + 1 + 2 * b}:{degree + 1}:0"]
    return ops


class Styles(WorkDir):
    @classmethod
    def setUpClass(cls):
        cls.tables = run_json(cls(), "tables")

    def run_ok(self, *args):
        result = run_cli(*args)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode(errors='replace')}")
        self.assertEqual(result.stderr, b"", args)
        return result

    def melody_song(self, time, key):
        song = self.path(f"melody{time[0]}.MUS")
        self.run_ok("new", "--time", time, "--key", key, "-o", song)
        self.run_ok("edit", song, "-o", song, *melody_ops(int(time[0])))
        return song

    def exported(self, song):
        """Program changes by channel, the struck keys as (tick, key) by channel, and the
        (channel, key) pairs still sounding when the file ends."""
        out = song + ".mid"
        self.run_ok("export-midi", song, out)
        programs, notes, sounding, tick = {}, {}, {}, 0
        for message in mido.MidiFile(out).tracks[0]:
            tick += message.time
            if message.type == "program_change":
                programs[message.channel] = message.program
            elif message.type == "note_on" and message.velocity > 0:
                notes.setdefault(message.channel, []).append((tick, message.note))
                sounding[(message.channel, message.note)] = 1
            elif message.type in ("note_on", "note_off"):
                sounding[(message.channel, message.note)] = 0
        return programs, notes, {note for note, on in sounding.items() if on}

    def assert_patterns_fit(self, dumped, beats):
        """Every pattern set on the chord or drum line lasts no longer than what is left of its
        measure from its beat on: no figure is cut by a bar line."""
        drum_line = next(line for line in dumped["lines"] if line["shuxing"] == "打击乐器")
        for line, table in [(dumped["lines"][0], "ChordPatterns"), (drum_line, "DrumPatterns")]:
            beat = 0
            for _, note, attr in line["cells"]:
                if note == 12:
                    beat = 0
                    continue
                if attr and (table == "DrumPatterns" or note > 30):
                    left = (beats - beat) * 96
                    for group in self.tables[table][attr]:
                        self.assertLessEqual(sum(step[1] for step in group), left,
                                             f"{table} {attr} on beat {beat}")
                beat += 1

    def check_style(self, song, style, beats, scale):
        name, chord_program, bass_program, extra_program, swings = style
        styled = self.path(f"{name}{beats}.MUS")
        # Ids are taken in any letter case.
        self.run_ok("edit", song, "-o", styled, "--style", name.lower())
        dumped = run_json(self, "dump", styled)
        bass = dumped["lines"][3]
        self.assertEqual((bass["name"], bass["shuxing"]), (BASS_NAME, "旋律"))
        self.assertEqual(dumped["lines"][2]["shuxing"], "打击乐器")
        self.assert_patterns_fit(dumped, beats)

        programs, notes, still_sounding = self.exported(styled)
        self.assertEqual(programs[CHORD_CHANNEL], chord_program)
        self.assertEqual(programs[BASS_CHANNEL], bass_program)
        if extra_program is not None:
            self.assertEqual(dumped["lines"][4]["name"], EXTRA_NAME)
            self.assertEqual(programs[EXTRA_CHANNEL], extra_program)
            self.assertTrue(notes.get(EXTRA_CHANNEL))
        else:
            self.assertNotIn(EXTRA_CHANNEL, notes)

        measure = 96 * beats
        # The song ends at its closing bar line: nothing is struck there, and no note of any
        # line (melody, bass, pad, chords, drums) sounds on after it.
        end = measure * MEASURES
        for channel, struck in notes.items():
            self.assertEqual([(tick, key) for tick, key in struck if tick >= end], [],
                             f"struck on or after the closing bar on channel {channel}")
        self.assertEqual(still_sounding, set(), "notes left sounding after the end")
        for channel in (CHORD_CHANNEL, BASS_CHANNEL, DRUM_CHANNEL):
            heard = {tick // measure for tick, _ in notes.get(channel, [])}
            self.assertEqual(heard, set(range(MEASURES)), f"measures heard on channel {channel}")
        # The bass sounds in the key.
        self.assertLessEqual({key % 12 for _, key in notes[BASS_CHANNEL]}, scale)
        # The ending: chords and drums strike once, on the last measure's first beat, the drums
        # with a crash.
        last = measure * (MEASURES - 1)
        for channel in (CHORD_CHANNEL, DRUM_CHANNEL):
            self.assertEqual({tick for tick, _ in notes[channel] if tick >= last}, {last})
        self.assertIn(49, {key for tick, key in notes[DRUM_CHANNEL] if tick == last})
        # Swung eighths fall 64 ticks after a beat, straight ones 48.
        offsets = {tick % 96 for tick, _ in notes[DRUM_CHANNEL] + notes[CHORD_CHANNEL]
                   if tick < last}
        self.assertEqual(64 in offsets, swings, sorted(offsets))
        self.assertEqual(48 in offsets, not swings, sorted(offsets))
        return styled

    def test_every_style_in_four_four_and_three_four(self):
        for time, key, tonic in [("4/4", "C", 0), ("3/4", "bE", 3)]:
            song = self.melody_song(time, key)
            scale = {(tonic + step) % 12 for step in MAJOR_SCALE}
            for style in STYLES:
                with self.subTest(time=time, style=style[0]):
                    styled = self.check_style(song, style, int(time[0]), scale)
                    # Applied again, the song stays as it is.
                    again = self.path("again.MUS")
                    self.run_ok("edit", styled, "-o", again, "--style", style[0])
                    self.assertEqual(run_json(self, "dump", again), run_json(self, "dump", styled))

    def test_styles_render_to_sound(self):
        song = self.melody_song("3/4", "C")
        for name in ("Jazz2", "Country1"):
            with self.subTest(style=name):
                styled = self.path(f"{name}.MUS")
                wav_path = self.path(f"{name}.wav")
                self.run_ok("edit", song, "-o", styled, "--style", name)
                result = run_cli("render-wav", styled, wav_path, "--rate", "8000")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                with wave.open(wav_path, "rb") as wav:
                    rate = wav.getframerate()
                    frames = wav.getnframes()
                    samples = array.array("h", wav.readframes(frames))
                # 16 measures of three beats at 120 a minute: 24 seconds, then the release
                # of the last notes, at most two seconds, ending in silence.
                self.assertGreaterEqual(frames, 24 * rate)
                self.assertLessEqual(frames, 26 * rate)
                self.assertGreater(max(abs(s) for s in samples), 1000)
                self.assertLess(max(abs(s) for s in samples[-2 * rate // 50:]), 50)

    def test_refusals(self):
        empty = self.path("empty.MUS")
        self.run_ok("new", "-o", empty)
        result = run_cli("edit", empty, "-o", self.path("out.MUS"), "--style", "POP1")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode().splitlines(),
                         ["对不起,我不能确定该曲的调性，请你编写更长的旋律。"])
        self.assertEqual(run_json(self, "dump", self.path("out.MUS"))["lines"],
                         run_json(self, "dump", empty)["lines"])
        result = run_cli("edit", empty, "-o", self.path("out.MUS"), "--style", "Disco1")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"POP1 POP2 Rock1 Rock2 Rock3 Jazz1 Jazz2 Country1", result.stderr)


if __name__ == "__main__":
    main()
