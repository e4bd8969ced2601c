#!/usr/bin/env python3
"""Marks on notes from the command line: lumora-cli edit writes slurs, fermatas, breath marks,
articulations, dynamics and grace notes, dump shows them, and the MIDI export (read back by mido) plays
them. A cell without a note is refused on stderr and the song is saved unchanged.

Needs Debian's python3 (for mido).
"""

import mido

from lumora_e2e import WorkDir, main, run_cli, run_json


def melody_notes(path):
    """(key, on, off, velocity) of every note of the main melody (channel 1), in ticks."""
    tick = 0
    sounding = {}
    notes = []
    for message in mido.MidiFile(path).tracks[0]:
        tick += message.time
        if message.type not in ("note_on", "note_off") or message.channel != 1:
            continue
        if message.type == "note_on" and message.velocity > 0:
            sounding[message.note] = (tick, message.velocity)
        else:
            on, velocity = sounding.pop(message.note)
            notes.append((message.note, on, tick, velocity))
    return sorted(notes, key=lambda n: n[1])


class NoteMarks(WorkDir):
    def song(self, *edits):
        """Two 4/4 measures of quarters, 1 2 3 4 | 5 6 7 1, notes at columns 1 3 5 7 and
        10 12 14 16, with the edits applied."""
        base = self.path("base.MUS")
        self.assertEqual(run_cli("new", "-o", base).returncode, 0)
        out = self.path("song.MUS")
        result = run_cli("edit", base, "-o", out, "--text", "1:1 2 3 4 | 5 6 7 1 |", *edits)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return out, result

    def test_marks_are_dumped_and_heard(self):
        song, _ = self.song("--dynamic", "1:1:p", "--mark", "1:3:fermata", "--mark",
                            "1:5:staccato", "--mark", "1:7:accent", "--slur", "1:10:16",
                            "--mark", "1:16:breath")
        line = run_json(self, "dump", song)["lines"][1]
        self.assertEqual(line["noteMarks"], [
            {"column": 1, "dynamic": "p"},
            {"column": 3, "marks": ["fermata"]},
            {"column": 5, "marks": ["staccato"]},
            {"column": 7, "marks": ["accent"]},
            {"column": 16, "marks": ["breath"]},
        ])
        self.assertEqual(line["slurs"], [[10, 16]])

        midi = self.path("song.mid")
        self.assertEqual(run_cli("export-midi", song, midi).returncode, 0)
        self.assertEqual(melody_notes(midi), [
            (60, 0, 96, 49),
            (62, 96, 288, 49),    # the fermata holds a quarter more, and the song waits
            (64, 288, 336, 49),   # staccato: half its value
            (65, 384, 480, 69),   # accent: 20 over p
            (67, 480, 576, 49),   # slurred notes sound their full values
            (69, 576, 672, 49),
            (71, 672, 768, 49),
            (60, 768, 840, 49),   # the breath after it takes a 16th
        ])

    def test_a_song_without_marks_dumps_as_before_and_refusals_change_nothing(self):
        song, _ = self.song()
        line = run_json(self, "dump", song)["lines"][1]
        self.assertNotIn("noteMarks", line)
        self.assertNotIn("slurs", line)
        out = self.path("refused.MUS")
        result = run_cli("edit", song, "-o", out, "--mark", "1:9:fermata", "--dynamic", "1:2:ff",
                         "--slur", "0:1:3")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "lumora-cli edit: line 1 column 9 holds no note",
            "lumora-cli edit: line 1 column 2 holds no note",
            "lumora-cli edit: line 0 is no melody line",
        ])
        self.assertEqual(self.read("refused.MUS"), self.read("song.MUS"))
        bad = run_cli("edit", song, "-o", out, "--mark", "1:1:loud")
        self.assertEqual(bad.returncode, 2)
        self.assertIn("'loud' is no mark", bad.stderr.decode())

    def test_grace_notes_are_dumped_and_heard(self):
        song, _ = self.song("--grace", "1:3:65", "--grace", "1:10:/#4'", "--grace", "1:14:1,",
                            "--grace", "1:14:none")
        line = run_json(self, "dump", song)["lines"][1]
        self.assertEqual(line["graceNotes"], [
            {"column": 3, "notes": "65"},
            {"column": 10, "notes": "/#4'"},
        ])
        self.assertNotIn("noteMarks", line)

        midi = self.path("song.mid")
        self.assertEqual(run_cli("export-midi", song, midi).returncode, 0)
        notes = melody_notes(midi)
        self.assertEqual([n[:3] for n in notes], [
            (60, 0, 96),
            (69, 96, 120),    # long grace notes share the first half of their note
            (67, 120, 144),
            (62, 144, 192),
            (64, 192, 288),
            (65, 288, 372),   # a short one takes a 32nd off the note before
            (78, 372, 384),
            (67, 384, 480),
            (69, 480, 576),
            (71, 576, 672),
            (60, 672, 768),
        ])
        self.assertEqual({n[3] for n in notes}, {notes[0][3]})

        out = self.path("refused.MUS")
        result = run_cli("edit", song, "-o", out, "--grace", "1:9:5", "--grace", "0:1:5")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "lumora-cli edit: line 1 column 9 holds no note",
            "lumora-cli edit: line 0 is no melody line",
        ])
        self.assertEqual(self.read("refused.MUS"), self.read("song.MUS"))
        for bad in ("58", "12345", "/", "5',"):
            result = run_cli("edit", song, "-o", out, "--grace", "1:3:" + bad)
            self.assertEqual(result.returncode, 2, bad)
            self.assertIn("'" + bad + "' is no grace notes", result.stderr.decode())


if __name__ == "__main__":
    main()
