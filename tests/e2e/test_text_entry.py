#!/usr/bin/env python3
"""lumora-cli edit --text: a song typed as jianpu in one command against the same song entered
note by note with the keys of the score, and a text that does not fit its measures."""

from lumora_e2e import BAR, WorkDir, assert_song_invariants, main, melody_times, run_cli, run_json

# 茉莉花 in 4/4: 31 notes in 8 measures, typed as a user types it, without bar lines.
MOLIHUA = "3356 1'1'65 565- 3356 1'1'65 565- 5553_5_ 66_5_5-"
# The same, one (measure, onset, keys) step per note: E raises an octave, F adds an underline;
# "-" is the dash of the toolbar.
Q, E = 96, 48
MOLIHUA_STEPS = [
    (0, 0, "3"), (0, Q, "3"), (0, 2 * Q, "5"), (0, 3 * Q, "6"),
    (1, 0, "1 E"), (1, Q, "1 E"), (1, 2 * Q, "6"), (1, 3 * Q, "5"),
    (2, 0, "5"), (2, Q, "6"), (2, 2 * Q, "5"), (2, 3 * Q, "-"),
    (3, 0, "3"), (3, Q, "3"), (3, 2 * Q, "5"), (3, 3 * Q, "6"),
    (4, 0, "1 E"), (4, Q, "1 E"), (4, 2 * Q, "6"), (4, 3 * Q, "5"),
    (5, 0, "5"), (5, Q, "6"), (5, 2 * Q, "5"), (5, 3 * Q, "-"),
    (6, 0, "5"), (6, Q, "5"), (6, 2 * Q, "5"), (6, 3 * Q, "3 F"), (6, 3 * Q + E, "5 F"),
    (7, 0, "6"), (7, Q, "6 F"), (7, Q + E, "5 F"), (7, 2 * Q, "5"), (7, 3 * Q, "-"),
]


class TextEntry(WorkDir):
    def new_song(self, name):
        path = self.path(name)
        result = run_cli("new", "--time", "4/4", "--title", "茉莉花", "-o", path)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return path

    def edit(self, song, out, *args, stderr=""):
        result = run_cli("edit", song, "-o", out, *args)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr.decode("utf-8"), stderr)
        dumped = run_json(self, "dump", out)
        assert_song_invariants(self, dumped)
        return dumped

    def column_at(self, song, measure, onset):
        """The main melody's column where a timed cell starts `onset` units into the measure
        (from 0), or the song's end column for the first note of a measure still to come."""
        cells = song["lines"][1]["cells"]
        bars = [i for i, cell in enumerate(cells) if cell[1] == BAR]
        if measure + 1 >= len(bars):
            self.assertEqual(onset, 0)
            return song["header"]["EndColumn"]
        times = melody_times(cells)
        at = 0
        for i in range(bars[measure] + 1, bars[measure + 1]):
            if times[i] and at == onset:
                return cells[i][0]
            at += times[i]
        raise AssertionError(f"no cell starts {onset} units into measure {measure + 1}")

    def test_typed_song_equals_the_song_entered_note_by_note(self):
        typed = self.edit(self.new_song("a.MUS"), self.path("typed.MUS"), "--text", f"1:{MOLIHUA}")

        current = self.new_song("b.MUS")
        song = run_json(self, "dump", current)
        for step, (measure, onset, keys) in enumerate(MOLIHUA_STEPS):
            place = ("--cursor", f"1:{self.column_at(song, measure, onset)}")
            what = ("--tool", "YFuHeng", "--apply") if keys == "-" else ("--keys", f"{keys} Space")
            out = self.path(f"step{step}.MUS")
            song = self.edit(current, out, *place, *what)
            current = out

        self.assertEqual(typed, song)
        melody = [cell for cell in typed["lines"][1]["cells"] if 2 <= cell[1] <= 8]
        self.assertEqual(len(melody), 31)
        self.assertEqual(sum(1 for cell in typed["lines"][1]["cells"] if cell[1] == BAR), 9)

        # Typed again over its own measures, with the bar lines the copied text has, it
        # changes nothing.
        again = self.edit(self.path("typed.MUS"), self.path("again.MUS"), "--text",
                          "1:3 3 5 6 | 1' 1' 6 5 | 5 6 5 - | 3 3 5 6 | 1' 1' 6 5 | 5 6 5 - | "
                          "5 5 5 3_ 5_ | 6 6_ 5_ 5 - |")
        self.assertEqual(again, typed)

    def test_a_text_that_does_not_fit_is_told_and_writes_nothing(self):
        typed = self.edit(self.new_song("a.MUS"), self.path("typed.MUS"), "--text", f"1:{MOLIHUA}")
        for text, message in [("2:1 2 3 4 5 | 1 2 3 4 |", "第 2 小节多了一拍"),
                              ("8:1 2 3_ 4_ 5 | 6 7 |", "第 9 小节少了两拍"),
                              ("3:3[1_ 2_] 3 4 5", "第 3 小节的三连音要有三个音")]:
            with self.subTest(text=text):
                after = self.edit(self.path("typed.MUS"), self.path("refused.MUS"), "--text", text,
                                  stderr=message + "\n")
                self.assertEqual(after, typed)
        result = run_cli("edit", self.path("typed.MUS"), "-o", self.path("x.MUS"), "--text", "3")
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    main()
