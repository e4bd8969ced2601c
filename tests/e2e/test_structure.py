#!/usr/bin/env python3
"""Song structure from the command line: repeats, endings, jumps, bar lines and a pickup are
written by lumora-cli edit, shown by dump, kept by the song file, and played unfolded by the
MIDI export (read back by mido) and the WAV export. Refusals go to stderr and change nothing.

Needs Debian's python3 (for mido).
"""

import wave

import mido

from lumora_e2e import WorkDir, main, run_cli, run_json


def melody_onsets(path):
    """(beat, key) of every note the main melody (channel 1) strikes."""
    midi = mido.MidiFile(path)
    tick = 0
    notes = []
    for message in midi.tracks[0]:
        tick += message.time
        if message.type == "note_on" and message.velocity > 0 and message.channel == 1:
            notes.append((tick / midi.ticks_per_beat, message.note))
    return notes


class Structure(WorkDir):
    def song(self, *edits, time="2/4", measures=4):
        """A song of half notes 1 2 3 4 ... in its measures, with the edits applied."""
        base = self.path("base.MUS")
        self.assertEqual(run_cli("new", "--time", time, "-o", base).returncode, 0)
        writes = ["--insert-measures", f"1:{measures}"]
        for m in range(measures):
            # Each 2/4 template measure is five columns wide: rest, gap, rest, gap, bar.
            writes += ["--write", f"1:{1 + 5 * m}:{2 + m}:0",
                       "--write", f"1:{3 + 5 * m}:14:0"]
        out = self.path("song.MUS")
        result = run_cli("edit", base, "-o", out, *writes, *edits)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return out, result

    def test_repeat_and_endings_are_dumped_and_exported_unfolded(self):
        song, _ = self.song("--repeat", "1:2", "--ending", "2:2:1", "--ending", "3:3:2",
                            "--barline", "4:final")
        dump = run_json(self, "dump", song)
        structure = dump["structure"]
        self.assertEqual(structure["playOrder"], [1, 2, 1, 3, 4])
        self.assertEqual(structure["measures"][0]["marks"], {"repeatStart": True})
        self.assertEqual(structure["measures"][1]["marks"], {"repeatEnd": 2, "ending": "1."})
        self.assertEqual(structure["measures"][3]["marks"], {"barline": "final"})

        midi = self.path("song.mid")
        self.assertEqual(run_cli("export-midi", song, midi).returncode, 0)
        self.assertEqual(melody_onsets(midi),
                         [(0, 60), (2, 62), (4, 60), (6, 64), (8, 65)])

    def test_jumps_and_the_pickup(self):
        song, _ = self.song("--jump", "2:segno", "--jump", "2:tocoda", "--jump", "3:dsalcoda",
                            "--jump", "4:coda", measures=4)
        self.assertEqual(run_json(self, "dump", song)["structure"]["playOrder"],
                         [1, 2, 3, 2, 4])

        base = self.path("pickup.MUS")
        self.assertEqual(run_cli("new", "--time", "3/4", "-o", base).returncode, 0)
        made = self.path("pickup1.MUS")
        result = run_cli("edit", base, "-o", made, "--pickup", "1/2", "--insert-measures",
                         "end:1", "--write", "1:1:6:1")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        first = run_json(self, "dump", made)["structure"]["measures"][0]["column"] + 1
        pickup = self.path("pickup2.MUS")
        result = run_cli("edit", made, "-o", pickup, "--write", f"1:{first}:2:0",
                         "--repeat", "0:1")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        structure = run_json(self, "dump", pickup)["structure"]
        self.assertEqual(structure["pickup"], 48)
        self.assertEqual(structure["playOrder"], [0, 1, 0, 1])
        midi = self.path("pickup.mid")
        self.assertEqual(run_cli("export-midi", pickup, midi).returncode, 0)
        # The pickup's eighth sounds at once; no silent beats come before it.
        self.assertEqual(melody_onsets(midi), [(0, 67), (0.5, 60), (3.5, 67), (4, 60)])

    def test_accompaniment_keeps_every_line_in_step_after_an_eighths_pickup(self):
        base = self.path("base.MUS")
        self.assertEqual(run_cli("new", "--time", "3/4", "-o", base).returncode, 0)
        made = self.path("made.MUS")
        result = run_cli("edit", base, "-o", made, "--pickup", "1/2", "--insert-measures",
                         "end:4", "--write", "1:1:6:1")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        first = run_json(self, "dump", made)["structure"]["measures"][0]["column"] + 1
        writes = []
        for m in range(4):
            writes += ["--write", f"1:{first + 7 * m}:{2 + m}:0"]
        for arrange in (["--auto-chords", "--auto-bass", "--auto-drums"], ["--style", "POP1"]):
            song = self.path("arranged.MUS")
            result = run_cli("edit", made, "-o", song, *writes, *arrange)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            midi = self.path("arranged.mid")
            self.assertEqual(run_cli("export-midi", song, midi).returncode, 0)
            onsets = {}
            tick = 0
            parsed = mido.MidiFile(midi)
            for message in parsed.tracks[0]:
                tick += message.time
                if message.type == "note_on" and message.velocity > 0:
                    onsets.setdefault(message.channel, set()).add(tick / parsed.ticks_per_beat)
            self.assertGreaterEqual(len(onsets), 4, arrange)
            for channel, beats in onsets.items():
                # After the pickup's eighth every line strikes on the half beats of its measures.
                later = sorted(b for b in beats if b > 0)
                self.assertEqual(later[0], 0.5, (arrange, channel))
                self.assertTrue(all((b - 0.5) * 2 == int((b - 0.5) * 2) for b in later),
                                (arrange, channel, later))

    def test_the_wav_export_plays_the_repeat(self):
        plain, _ = self.song()
        plain_wav = self.path("plain.wav")
        self.assertEqual(run_cli("render-wav", plain, plain_wav).returncode, 0)
        repeated, _ = self.song("--repeat", "1:4")
        repeated_wav = self.path("repeated.wav")
        self.assertEqual(run_cli("render-wav", repeated, repeated_wav).returncode, 0)

        def seconds(path):
            with wave.open(path) as w:
                return w.getnframes() / w.getframerate()

        # Eight measures of 2/4 at 120 instead of four: four seconds more.
        self.assertAlmostEqual(seconds(repeated_wav) - seconds(plain_wav), 4.0, delta=0.1)

    def test_refusals_and_usage_errors(self):
        song, result = self.song("--repeat", "3:9", "--pickup", "3/4")
        stderr = result.stderr.decode()
        self.assertIn("measures 3..9: the song has measures 1..4", stderr)
        self.assertIn("弱起小节的长度不对。", stderr)
        self.assertNotIn("structure", run_json(self, "dump", song))
        for bad in (["--jump", "2:dcc"], ["--ending", "1:2:0"], ["--barline", "1:thick"],
                    ["--repeat", "2:1"], ["--repeat", "1:2:10"], ["--pickup", "1/5"]):
            result = run_cli("edit", song, "-o", self.path("x.MUS"), *bad)
            self.assertEqual(result.returncode, 2, bad)


if __name__ == "__main__":
    main()
