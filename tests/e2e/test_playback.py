"""Real-time playback through the recording output, and offline rendering to WAV."""

import array
import os
import stat
import wave

from lumora_e2e import WorkDir, main, run_cli


class Playback(WorkDir):
    def song(self, *ops):
        new = self.path("new.MUS")
        song = self.path("song.MUS")
        self.assertEqual(run_cli("new", "-o", new).returncode, 0)
        result = run_cli("edit", new, "-o", song, *ops)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return song

    def four_quarters(self):
        # Degrees 1 2 3 4 as quarter notes at tempo 100: 600 ms each.
        return self.song("--tempo", "100", "--write", "1:1:2:0", "--write", "1:3:3:0",
                         "--write", "1:5:4:0", "--write", "1:7:5:0")

    def test_recorded_notes_are_600_ms_apart(self):
        song = self.four_quarters()
        record = self.path("play.txt")
        result = run_cli("play", song, "--out", f"record:{record}")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(record, encoding="ascii") as f:
            lines = [line.split() for line in f.read().splitlines()]
        messages = [(int(t), int(v, 16)) for t, v in lines]
        # The program changes of the chord line and the melody come first.
        self.assertEqual([v for _, v in messages[:2]], [0xC0, 0xC1])
        ons = [(t, v) for t, v in messages if v & 0xF0 == 0x90]
        self.assertEqual([v for _, v in ons], [0x643C91, 0x643E91, 0x644091, 0x644191])
        gaps = [b[0] - a[0] for a, b in zip(ons, ons[1:])]
        for gap in gaps:
            # A busy machine may hold a tick back now and then; the ticks that
            # follow catch up, so the notes keep their places on the whole.
            self.assertAlmostEqual(gap, 600_000, delta=50_000)
        self.assertAlmostEqual(ons[-1][0] - ons[0][0], 1_800_000, delta=50_000)
        for line in lines:
            self.assertRegex(line[1], r"^0x[0-9a-f]+$")

    def test_resume_column_skips_the_first_notes(self):
        song = self.four_quarters()
        record = self.path("play.txt")
        result = run_cli("play", song, "--out", f"record:{record}", "--resume-column", "5")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(record, encoding="ascii") as f:
            values = [int(line.split()[1], 16) for line in f.read().splitlines()]
        ons = [v for v in values if v & 0xF0 == 0x90]
        self.assertEqual(ons, [0x644091, 0x644191])

    def test_usage(self):
        song = self.four_quarters()
        for args in (["play"], ["play", song, "--out", "speaker"], ["play", song, "--out", "record:"],
                     ["render-wav", song], ["render-wav", song, "x.wav", "--rate", "5"]):
            result = run_cli(*args)
            self.assertEqual(result.returncode, 2, args)

    def test_rendered_wav_sounds_where_the_notes_are(self):
        # A beat of rest, then a note: silence first, sound from 600 ms on.
        song = self.song("--tempo", "100", "--write", "1:1:1:0", "--write", "1:3:5:0")
        wav_path = self.path("song.wav")
        result = run_cli("render-wav", song, wav_path, "--rate", "22050")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with wave.open(wav_path, "rb") as wav:
            self.assertEqual(wav.getnchannels(), 2)
            self.assertEqual(wav.getsampwidth(), 2)
            self.assertEqual(wav.getframerate(), 22050)
            frames = wav.getnframes()
            samples = array.array("h", wav.readframes(frames))
        rate = 22050

        def peak(start_s, end_s):
            part = samples[int(start_s * rate) * 2:int(end_s * rate) * 2]
            return max((abs(s) for s in part), default=0)

        self.assertLess(peak(0.0, 0.58), 50)  # silence, but for the dither
        self.assertGreater(peak(0.61, 0.9), 1000)
        # The song lasts four beats (2.4 s); the release follows, at most two seconds, and
        # the file ends where it falls silent.
        self.assertGreaterEqual(frames, int(2.4 * rate))
        self.assertLessEqual(frames, int(4.4 * rate))
        self.assertLess(peak(frames / rate - 0.02, frames / rate), 50)

    def test_render_writes_through_a_link_and_never_through_a_part_link(self):
        song = self.four_quarters()
        os.mkdir(self.path("real"))
        real = self.write("real/song.wav", b"old")
        os.chmod(real, 0o600)
        os.symlink("real/song.wav", self.path("song.wav"))
        # A link where the half-written file used to be made must not be followed.
        os.symlink(self.path("victim"), self.path("song.wav.part"))
        result = run_cli("render-wav", song, self.path("song.wav"), "--rate", "8000")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertTrue(os.path.islink(self.path("song.wav")))
        self.assertTrue(os.path.islink(self.path("song.wav.part")))
        self.assertFalse(os.path.exists(self.path("victim")))
        self.assertEqual(stat.S_IMODE(os.stat(real).st_mode), 0o600)
        with wave.open(real, "rb") as wav:
            self.assertEqual(wav.getframerate(), 8000)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["new.MUS", "real", "song.MUS", "song.wav", "song.wav.part"])
        self.assertEqual(os.listdir(self.path("real")), ["song.wav"])

    def test_render_of_a_missing_song_fails(self):
        result = run_cli("render-wav", self.path("missing.MUS"), self.path("x.wav"))
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    main()
