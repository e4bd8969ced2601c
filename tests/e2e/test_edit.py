#!/usr/bin/env python3
"""lumora-cli edit: the note writer, the measure re-layout, the edit cursor with its keys and
toolbar buttons, the lyrics line and the kind of a line, each checked through dump.

Every edit is followed by a check of the score's invariants (lumora_e2e.assert_song_invariants):
bar lines at column 0 and EndColumn - 1 and aligned on all lines, nothing beyond EndColumn, and
every measure holding its full time, counted by a time rule of the test's own.
"""

import os

from lumora_e2e import BAR, WorkDir, assert_song_invariants, main, run_cli, run_json

# The editor's refusals, letter for letter.
ON_BAR_LINE = "你不能在小节线上填写音符！"
BEFORE_BAR_LINE = "该音符不能写在小节线之前"
BAD_POSITION = "你填写音符的位置不恰当！"
NO_DOT_HERE = "该位置不能写入附点音符。"
TRIPLET_TOO_LONG = ("从该位置到该小节末的总时值小于你想输入的音符时值，所以不能输入成功！"
                    "请将输入位置向前移")
CANNOT_ERASE = "你不能擦除该音符，但你可以在该位置写上休止符！"
SONG_TOO_LONG = "歌曲太长，不能再增加小节。"

# A line of lumora-cli's own on stderr (an operation that found no dialog to answer, a disabled
# button), as opposed to a refusal of the editor; matched by its prefix only.
NOTICE = "lumora-cli edit: "

SPACE = "\u3000"  # the filler of the lyrics strings

# One 4/4 measure of quarter rests, as every line reads it after the first write.
REST_MEASURE = [[0, BAR, 0], [1, 1, 0], [3, 1, 0], [5, 1, 0], [7, 1, 0], [9, BAR, 0]]


def write(line, col, note, attr=0):
    return ("--write", f"{line}:{col}:{note}:{attr}")


def cursor(line, col):
    return ("--cursor", f"{line}:{col}")


def tools(*names):
    return tuple(arg for name in names for arg in ("--tool", name))


def keys(text):
    return ("--keys", text)


def kind(line, name):
    return ("--kind", f"{line}:{name}")


def lyrics(line, col, text):
    return ("--lyrics", f"{line}:{col}:{text}")


APPLY = ("--apply",)
ONE_MEASURE = write(1, 1, 1)  # a quarter rest over the first rest of a new song


def flatten(ops):
    for op in ops:
        if isinstance(op, (tuple, list)):
            yield from flatten(op)
        else:
            yield op


def cells(song, line):
    return song["lines"][line]["cells"]


def end_column(song):
    return song["header"]["EndColumn"]


def without_cell(song, line, col):
    """The song with one cell of one line left out, to compare everything else."""
    lines = [dict(entry, cells=[cell for cell in entry["cells"]
                                if entry["LineHao"] != line or cell[0] != col])
             for entry in song["lines"]]
    return dict(song, lines=lines)


class EditCase(WorkDir):
    """Starts a song with `lumora-cli new`, edits it step by step and dumps every result."""

    def new(self, *options):
        self.steps = 0
        self.current = self.path("song0.MUS")
        result = run_cli("new", *options, "-o", self.current)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return self.dump()

    def dump(self):
        return run_json(self, "dump", self.current)

    def edit(self, *ops, start=None, stderr=()):
        """Runs one edit on the current song, or on the song file `start`; `stderr` lists the
        lines expected there, in order (NOTICE stands for any line of lumora-cli's own).
        Returns the dumped result."""
        if start is not None:
            self.current = start
        self.steps += 1
        out = self.path(f"song{self.steps}.MUS")
        args = list(flatten(ops))
        result = run_cli("edit", self.current, "-o", out, *args)
        errors = result.stderr.decode("utf-8", errors="replace")
        self.assertEqual(result.returncode, 0, f"edit {args}: {errors}")
        lines = errors.splitlines()
        self.assertEqual(len(lines), len(stderr), f"edit {args}: stderr {lines}")
        for got, expected in zip(lines, stderr):
            if expected is NOTICE:
                self.assertTrue(got.startswith(NOTICE), f"edit {args}: stderr {lines}")
            else:
                self.assertEqual(got, expected, f"edit {args}")
        self.current = out
        song = self.dump()
        assert_song_invariants(self, song)
        return song

    def assertRefused(self, before, *ops, messages):
        """The operations are refused with these messages and the song stays as it was."""
        after = self.edit(*ops, stderr=messages)
        self.assertEqual(after["header"], before["header"])
        self.assertEqual(after["lines"], before["lines"])


class NoteWriter(EditCase):
    def test_first_note_makes_one_measure(self):
        for time, line1, end in [
            ("4/4", [[0, BAR, 0], [1, 6, 0], [3, 1, 0], [5, 1, 0], [7, 1, 0], [9, BAR, 0]], 10),
            ("3/4", [[0, BAR, 0], [1, 6, 0], [3, 1, 0], [5, 1, 0], [7, BAR, 0]], 8),
            ("2/4", [[0, BAR, 0], [1, 6, 0], [3, 1, 0], [5, BAR, 0]], 6),
        ]:
            with self.subTest(time=time):
                self.new("--time", time)
                song = self.edit(write(1, 1, 6))
                self.assertEqual(end_column(song), end)
                self.assertEqual(cells(song, 1), line1)
                rests = [[col, 1 if note == 6 else note, attr] for col, note, attr in line1]
                self.assertEqual(cells(song, 0), rests)

    def test_shorter_values_leave_rests_of_the_same_beat(self):
        # Degree 5 stands on the first beat; the second beat's quarter rest (column 3) is
        # written over. What is left of the rest follows, longest first, and the measure is
        # laid out one column wider for each new moment.
        for time, note, line1, end in [
            ("4/4", write(1, 3, 6, 1),  # eighth
             [[0, BAR, 0], [1, 6, 0], [3, 6, 1], [4, 1, 1], [6, 1, 0], [8, 1, 0], [10, BAR, 0]],
             11),
            ("4/4", write(1, 3, 3, 3),  # thirty-second: rests of 48, 24 and 12
             [[0, BAR, 0], [1, 6, 0], [3, 3, 3], [4, 1, 1], [5, 1, 2], [6, 1, 3], [8, 1, 0],
              [10, 1, 0], [12, BAR, 0]], 13),
            ("4/4", write(1, 3, 3, 4),  # sixty-fourth
             [[0, BAR, 0], [1, 6, 0], [3, 3, 4], [4, 1, 1], [5, 1, 2], [6, 1, 3], [7, 1, 4],
              [9, 1, 0], [11, 1, 0], [13, BAR, 0]], 14),
            ("4/4", write(1, 3, 3, 5),  # 3 units: the leftover 93 keeps its odd 3 units
             [[0, BAR, 0], [1, 6, 0], [3, 3, 5], [4, 1, 1], [5, 1, 2], [6, 1, 3], [7, 1, 4],
              [8, 1, 5], [10, 1, 0], [12, 1, 0], [14, BAR, 0]], 15),
            ("3/4", write(1, 3, 3, 3),
             [[0, BAR, 0], [1, 6, 0], [3, 3, 3], [4, 1, 1], [5, 1, 2], [6, 1, 3], [8, 1, 0],
              [10, BAR, 0]], 11),
            # 2/4: four cells where the measure had two spare columns; none may be lost.
            ("2/4", write(1, 3, 3, 3),
             [[0, BAR, 0], [1, 6, 0], [3, 3, 3], [4, 1, 1], [5, 1, 2], [6, 1, 3], [8, BAR, 0]],
             9),
            # On the spacing column before the closing bar a quarter finds no room and moves
            # left onto the last beat.
            ("4/4", write(1, 8, 4),
             [[0, BAR, 0], [1, 6, 0], [3, 1, 0], [5, 1, 0], [7, 4, 0], [9, BAR, 0]], 10),
        ]:
            with self.subTest(time=time, write=note):
                self.new("--time", time)
                song = self.edit(write(1, 1, 6), note)
                self.assertEqual(cells(song, 1), line1)
                self.assertEqual(end_column(song), end)

    def test_dots(self):
        five_dotted = [write(1, 1, 6), write(1, 2, 13)]
        for name, ops, line1, end in [
            ("a dot after a quarter shortens the next rest to an eighth", five_dotted,
             [[0, BAR, 0], [1, 6, 0], [3, 13, 0], [4, 1, 1], [6, 1, 0], [8, 1, 0], [10, BAR, 0]],
             11),
            ("a second dot is half the first", five_dotted + [write(1, 4, 13)],
             [[0, BAR, 0], [1, 6, 0], [3, 13, 0], [4, 13, 0], [5, 1, 2], [7, 1, 0], [9, 1, 0],
              [11, BAR, 0]], 12),
            # 144 - 48 leaves a quarter of degree 5 behind the new eighth.
            ("an eighth over a dotted quarter", five_dotted + [write(1, 1, 8, 1)],
             [[0, BAR, 0], [1, 8, 1], [2, 6, 0], [5, 1, 1], [7, 1, 0], [9, 1, 0], [11, BAR, 0]],
             12),
        ]:
            with self.subTest(name):
                self.new()
                song = self.edit(ops)
                self.assertEqual(cells(song, 1), line1)
                self.assertEqual(end_column(song), end)

    def test_dot_of_an_exactly_covered_note_keeps_its_time(self):
        # The quarter covers the dotted note's 96 units exactly; the dot's 48 must stay in
        # the measure (the invariant check adds it up).
        self.new()
        song = self.edit(write(1, 1, 6), write(1, 2, 13), write(1, 1, 4))
        self.assertEqual(cells(song, 1)[1], [1, 4, 0])

    def test_refusals_leave_the_song_as_it_was(self):
        self.new()
        # 5, then a thirty-second 2 with its rests 48, 24, 12, then two quarter rests.
        before = self.edit(write(1, 1, 6), write(1, 3, 3, 3))
        self.assertEqual(cells(before, 1), [[0, BAR, 0], [1, 6, 0], [3, 3, 3], [4, 1, 1],
                                            [5, 1, 2], [6, 1, 3], [8, 1, 0], [10, 1, 0],
                                            [12, BAR, 0]])
        refusals = [
            (write(1, 4, 13), NO_DOT_HERE),  # half of a thirty-second is below 12
            (write(1, 11, 9), BEFORE_BAR_LINE),  # sharp on the column before the closing bar
            (write(1, 11, 16), BEFORE_BAR_LINE),  # tempo mark there
            (write(1, 0, 6), ON_BAR_LINE),
            (write(1, 12, 6), ON_BAR_LINE),
            (write(1, 12, 1, 1), ON_BAR_LINE),
            (write(1, 12, 13), ON_BAR_LINE),
            (write(1, 12, 9), ON_BAR_LINE),
            (write(1, 12, 0x46, 1), ON_BAR_LINE),
            (write(0, 12, 6), ON_BAR_LINE),
            (write(1, -1, 6), BAD_POSITION),
            # A triplet group is never moved left: a triplet quarter group (192) on the last
            # beat, and a triplet eighth group on the spacing column before the bar.
            (write(1, 10, 0x46, 0), TRIPLET_TOO_LONG),
            (write(1, 11, 0x46, 1), TRIPLET_TOO_LONG),
        ]
        self.assertRefused(before, [op for op, _ in refusals],
                           messages=[message for _, message in refusals])

    def test_accidentals_and_marks_stand_before_their_note(self):
        for name, ops, line1, end in [
            ("a sharp on a note's column",
             [write(1, 1, 6), write(1, 1, 9)],
             [[0, BAR, 0], [1, 9, 0], [2, 6, 0], [4, 1, 0], [6, 1, 0], [8, 1, 0], [10, BAR, 0]],
             11),
            ("a sharp on a dot's column changes nothing before it",
             [write(1, 1, 6), write(1, 2, 13), write(1, 3, 9)],
             [[0, BAR, 0], [1, 6, 0], [3, 9, 0], [4, 13, 0], [5, 1, 1], [7, 1, 0], [9, 1, 0],
              [11, BAR, 0]], 12),
        ]:
            with self.subTest(name):
                self.new()
                song = self.edit(ops)
                self.assertEqual(cells(song, 1), line1)
                self.assertEqual(end_column(song), end)

    def test_covering_the_note_of_a_sharp(self):
        # The dash takes the time of the sharpened last note; no sharp may be left standing
        # before the closing bar (the invariant check looks for one).
        self.new()
        song = self.edit(ONE_MEASURE, write(1, 7, 6), write(1, 7, 9), write(1, 5, 3),
                         write(1, 7, 14))
        self.assertIn([5, 3, 0], cells(song, 1))
        self.assertIn([7, 14, 0], cells(song, 1))

    def test_triplet_groups(self):
        self.new()
        group = self.edit(write(1, 1, 6), write(1, 3, 0x46, 1))
        group_file = self.current
        self.assertEqual(cells(group, 1), [[0, BAR, 0], [1, 6, 0], [3, 0x46, 1], [4, 0x46, 1],
                                           [5, 0x46, 1], [7, 1, 0], [9, 1, 0], [11, BAR, 0]])
        self.assertEqual(end_column(group), 12)

        second = self.edit(write(1, 4, 0x44, 1))
        self.assertIn([4, 0x44, 1], cells(second, 1))
        self.assertEqual(without_cell(second, 1, 4), without_cell(group, 1, 4))

        # A plain eighth on any of the three dissolves the group first: two eighth rests
        # remain in its place, one of which the new note takes.
        note_first = [[0, BAR, 0], [1, 6, 0], [3, 2, 1], [4, 1, 1], [6, 1, 0], [8, 1, 0],
                      [10, BAR, 0]]
        note_last = [[0, BAR, 0], [1, 6, 0], [3, 1, 1], [4, 2, 1], [6, 1, 0], [8, 1, 0],
                     [10, BAR, 0]]
        for col, line1 in [(3, note_first), (4, note_first), (5, note_last)]:
            with self.subTest(column=col):
                song = self.edit(write(1, col, 2, 1), start=group_file)
                self.assertEqual(cells(song, 1), line1)
                self.assertEqual(end_column(song), 11)

    def test_writing_beyond_the_end_adds_one_measure(self):
        for col in (10, 11, 500):
            with self.subTest(column=col):
                self.new()
                song = self.edit(ONE_MEASURE, kind(3, "歌词"), write(1, col, 6))
                self.assertEqual(end_column(song), 19)
                self.assertEqual(cells(song, 1), REST_MEASURE + [
                    [10, 6, 0], [12, 1, 0], [14, 1, 0], [16, 1, 0], [18, BAR, 0]])

    def test_the_grid_ends_at_column_10000(self):
        self.new()
        full = self.edit([write(1, 10000, 1)] * 1111)
        self.assertEqual(end_column(full), 10000)
        self.assertEqual(cells(full, 1)[-2:], [[9997, 1, 0], [9999, BAR, 0]])
        # One more measure, or a write that would widen any measure, does not fit.
        self.assertRefused(full, write(1, 10000, 6), write(1, 3, 6, 1), write(1, 9993, 6, 1),
                           messages=[SONG_TOO_LONG] * 3)
        # A write that keeps the width still goes in.
        song = self.edit(write(1, 9993, 6))
        self.assertIn([9993, 6, 0], cells(song, 1))


class MeasureLayout(EditCase):
    def test_moments_share_columns_and_the_rest_of_the_score_moves(self):
        self.new()
        before = self.edit(write(1, 1, 6), write(1, 10, 1), kind(3, "歌词"), lyrics(3, 12, "xyz"))
        self.assertEqual(before["lines"][3]["geci"][10:13], "ｘｙｚ")
        # 5 (quarter), 3 and 2 (eighths), 1 (quarter), dash: moments 0, 96, 144, 192, 288.
        song = self.edit(write(1, 3, 4, 1), write(1, 4, 3, 1), write(1, 6, 2), write(1, 8, 14))
        self.assertEqual(cells(song, 1)[:7], [[0, BAR, 0], [1, 6, 0], [3, 4, 1], [4, 3, 1],
                                              [6, 2, 0], [8, 14, 0], [10, BAR, 0]])
        self.assertEqual(end_column(song), 20)
        second_measure = [[11, 1, 0], [13, 1, 0], [15, 1, 0], [17, 1, 0], [19, BAR, 0]]
        self.assertEqual(cells(song, 1)[7:], second_measure)
        rests = [[0, BAR, 0], [1, 1, 0], [3, 1, 0], [6, 1, 0], [8, 1, 0], [10, BAR, 0]]
        for line in (0, 3):
            self.assertEqual(cells(song, line), rests + second_measure, f"line {line}")
        # The words of the second measure moved right with it.
        self.assertEqual(song["lines"][3]["geci"], SPACE * 11 + "ｘｙｚ" + SPACE * 7)

        # The same value over a note moves nothing.
        same = self.edit(write(1, 3, 8, 1))
        self.assertIn([3, 8, 1], cells(same, 1))
        self.assertEqual(without_cell(same, 1, 3), without_cell(song, 1, 3))

    def test_lyrics_follow_the_measure_width(self):
        self.new()
        song = self.edit(ONE_MEASURE, kind(3, "歌词"), lyrics(3, 3, "abcdefgh"))
        self.assertEqual(song["lines"][3]["geci"], SPACE + "ａｂｃｄｅｆｇｈ" + SPACE * 2)
        # One column more: a space goes in before the closing bar's column.
        wider = self.edit(write(1, 3, 6, 1))
        self.assertEqual(wider["lines"][3]["geci"], SPACE + "ａｂｃｄｅｆｇｈ" + SPACE * 3)
        # And out again when the measure narrows.
        narrower = self.edit(write(1, 3, 6))
        self.assertEqual(end_column(narrower), 10)
        self.assertEqual(narrower["lines"][3]["geci"], SPACE + "ａｂｃｄｅｆｇｈ" + SPACE * 2)


class EditCursor(EditCase):
    def test_keys_choose_what_space_writes(self):
        # Each case presses its keys and then Space on the second beat's quarter rest.
        cases = [
            ("5 E E F", 6, 0x21),  # two dots above, one underline
            ("5 D", 6, 0x90),
            ("5 D D D", 6, 0xB0),
            ("5 D D D D", 6, 0x00),  # D cycles back to no dots
            ("5 D E", 6, 0x10),  # E after D starts again from 0
            ("5 E D", 6, 0x90),
            ("5 E E E E", 6, 0x00),
            ("5 E 6", 7, 0x00),  # a digit clears the dots
            ("1 E", 2, 0x10),  # a high 1 from the keys
            ("0 E F", 1, 0x01),
            ("2 E", 3, 0x10),
            ("5 F F F", 6, 0x03),
            ("5 F F F F", 6, 0x00),
            ("8", 9, 0x00),  # sharp
            ("9", 10, 0x00),  # flat
        ]
        self.new()
        self.edit(ONE_MEASURE)
        rests = self.current
        for pressed, note, attr in cases:
            with self.subTest(keys=pressed):
                song = self.edit(cursor(1, 3), keys(f"{pressed} Space"), start=rests)
                self.assertIn([3, note, attr], cells(song, 1))

    def test_space_moves_the_cursor_right(self):
        self.new()
        song = self.edit(ONE_MEASURE, cursor(1, 3), keys("5 E E F Space Space"))
        # The second Space wrote onto the eighth rest left by the first.
        self.assertEqual(cells(song, 1), [[0, BAR, 0], [1, 1, 0], [3, 6, 0x21], [4, 6, 0x21],
                                          [6, 1, 0], [8, 1, 0], [10, BAR, 0]])

    def test_toolbar_buttons_choose_what_a_click_writes(self):
        cases = [
            (("Y5", "Time1", "S1Dian"), 6, 0x11),
            (("Y5", "S1Dian", "Time1"), 6, 0x11),
            (("S1Dian", "Y5"), 6, 0x00),  # a Tool button clears the dots
            (("Y5", "Time2", "Y6"), 7, 0x00),  # and the underlines
            (("Y1", "S1Dian"), 2, 0x10),  # the toolbar gives degree 1 its dot
            (("Y0", "S2Dian"), 1, 0x00),  # a rest takes none
            (("Y2", "X2Dian", "Time2"), 3, 0xA2),
            (("Y5", "S1Dian", "KongDian"), 6, 0x00),
            (("Y5", "Time1", "Time0"), 6, 0x00),
            (("Yb",), 10, 0x00),
            (("YHuanYuan",), 11, 0x00),
            (("YYinLiang",), 17, 0x00),
            (("YFuHeng",), 14, 0x00),
            (("Kong",), 1, 0x00),  # no tool: the rest stays
        ]
        self.new()
        self.edit(ONE_MEASURE)
        rests = self.current
        for names, note, attr in cases:
            with self.subTest(tools=names):
                song = self.edit(tools(*names), cursor(1, 3), APPLY, start=rests)
                self.assertIn([3, note, attr], cells(song, 1))

    def test_triplet_mode(self):
        for name, ops, line1, notices in [
            ("triplet eighths of degree 3", (tools("Y3LianYin"), keys("3 F")),
             [[0, BAR, 0], [1, 1, 0], [3, 0x44, 1], [4, 0x44, 1], [5, 0x44, 1], [7, 1, 0],
              [9, 1, 0], [11, BAR, 0]], 0),
            # The three-underline button is disabled, but F still reaches time code 3.
            ("triplet thirty-seconds", (tools("Y3LianYin", "Y3", "Time3"), keys("F F F")),
             [[0, BAR, 0], [1, 1, 0], [3, 0x44, 3], [4, 0x44, 3], [5, 0x44, 3], [6, 1, 1],
              [7, 1, 2], [9, 1, 0], [11, 1, 0], [13, BAR, 0]], 1),
            ("switched off again", tools("Y3LianYin", "Y3LianYin", "Y3", "Time3"),
             [[0, BAR, 0], [1, 1, 0], [3, 4, 3], [4, 1, 1], [5, 1, 2], [6, 1, 3], [8, 1, 0],
              [10, 1, 0], [12, BAR, 0]], 0),
        ]:
            with self.subTest(name):
                self.new()
                song = self.edit(ONE_MEASURE, ops, cursor(1, 3), APPLY, stderr=[NOTICE] * notices)
                self.assertEqual(cells(song, 1), line1)

    def test_eraser(self):
        self.new()
        # A sharp before degree 5 on the second beat, a volume mark before the third.
        before = self.edit(ONE_MEASURE, write(1, 3, 6), write(1, 3, 9), write(1, 6, 17))
        self.assertEqual(cells(before, 1), [[0, BAR, 0], [1, 1, 0], [3, 9, 0], [4, 6, 0],
                                            [6, 17, 0], [7, 1, 0], [9, 1, 0], [11, BAR, 0]])
        refused = [4, 1, 0, 5]  # note, rest, bar line, empty spacing column
        erased = [3, 6]
        ops = [tools("Rubber")] + [(cursor(1, col), APPLY) for col in refused + erased]
        song = self.edit(ops, stderr=[CANNOT_ERASE] * len(refused))
        # Erasing does not lay the measure out again: the columns stay where they were.
        self.assertEqual(cells(song, 1), [cell for cell in cells(before, 1)
                                          if cell[0] not in erased])
        self.assertEqual(end_column(song), end_column(before))

    def test_tie_mark(self):
        self.new()
        before = self.edit(ONE_MEASURE, write(1, 1, 4), write(1, 3, 14))
        # Degree 3, a dash, rests; then the tie on every column.
        ops = [tools("YLianYin")] + [(cursor(1, col), APPLY) for col in range(0, 10)]
        ops += [cursor(1, 1), APPLY]  # a second tie changes nothing more
        song = self.edit(ops)
        expected = [[col, note | 0x20 if col == 1 else note, attr]
                    for col, note, attr in cells(before, 1)]
        self.assertEqual(cells(song, 1), expected)
        self.assertEqual(cells(song, 1)[1], [1, 0x24, 0])

    def test_click_beyond_the_end_adds_one_measure_whatever_the_tool(self):
        self.new()
        clicks = [("Y5", 1), ("Rubber", 1), ("YLianYin", 1), ("YFuDian", 1), ("Y#", 1),
                  ("Y5", 0), ("Y5", 2)]
        ops = [ONE_MEASURE, kind(2, "旋律")]
        for tool, row in clicks:
            ops += [tools(tool), cursor(row, 5000), APPLY]
        song = self.edit(ops)
        self.assertEqual(end_column(song), 10 + 9 * len(clicks))
        for line in (0, 1, 2):
            for measure in range(len(clicks) + 1):
                first = 9 * measure
                self.assertEqual(
                    [cell for cell in cells(song, line) if first <= cell[0] <= first + 9],
                    [[col + first, note, attr] for col, note, attr in REST_MEASURE],
                    f"line {line}, measure {measure}")

    def test_click_on_the_end_column(self):
        # Column EndColumn is not beyond the end: on the main melody the note goes into the
        # first column of a new measure; on the chord line nothing happens.
        self.new()
        song = self.edit(ONE_MEASURE, tools("Y5"), cursor(0, 10), APPLY)
        self.assertEqual(end_column(song), 10)
        song = self.edit(tools("Y5"), cursor(1, 10), APPLY)
        self.assertEqual(end_column(song), 19)
        self.assertIn([10, 6, 0], cells(song, 1))

    def test_rows_are_lines(self):
        # lumora-cli keeps the view scrolled to the top, so row r is line r.
        self.new()
        song = self.edit(ONE_MEASURE, kind(2, "旋律"), kind(3, "歌词"), kind(4, "打击乐器"),
                         tools("Y5"), [(cursor(row, 3), APPLY) for row in (2, 3, 4, 5)],
                         cursor(1, 5), APPLY)
        self.assertEqual(cells(song, 1), [[0, BAR, 0], [1, 1, 0], [3, 1, 0], [5, 6, 0],
                                          [7, 1, 0], [9, BAR, 0]])
        self.assertEqual(cells(song, 2), [[0, BAR, 0], [1, 1, 0], [3, 6, 0], [5, 1, 0],
                                          [7, 1, 0], [9, BAR, 0]])
        for line in (0, 3, 4):
            self.assertEqual(cells(song, line), REST_MEASURE, f"line {line}")
        self.assertEqual(song["lines"][5]["shuxing"], "")
        self.assertEqual(song["lines"][3]["geci"], SPACE * 11)

    def test_chord_dialog_opens_on_chord_cells_only(self):
        self.new()
        song = self.edit(ONE_MEASURE,
                         ("--chord", "1:96:3"),  # a "." beat
                         ("--chord", "3:1:5"),  # only a pattern
                         ("--chord", "0:96:3"), ("--chord", "2:96:3"), ("--chord", "9:96:3"),
                         ("--chord", "1:224:0"),  # a chord cell is chosen again
                         stderr=[NOTICE] * 3)
        self.assertEqual(cells(song, 0), [[0, BAR, 0], [1, 224, 0], [3, 1, 5], [5, 1, 0],
                                          [7, 1, 0], [9, BAR, 0]])
        self.assertEqual(cells(song, 1), REST_MEASURE)

    def test_drum_dialog_opens_on_drum_beats_only(self):
        self.new()
        song = self.edit(ONE_MEASURE, kind(4, "打击乐器"), kind(2, "旋律"),
                         ("--drum", "4:3:5"), ("--drum", "4:7:9"),
                         ("--drum", "4:0:5"), ("--drum", "4:2:5"), ("--drum", "4:9:5"),
                         ("--drum", "2:3:5"), ("--drum", "1:3:5"), ("--drum", "0:3:5"),
                         stderr=[NOTICE] * 6)
        self.assertEqual(cells(song, 4), [[0, BAR, 0], [1, 1, 0], [3, 1, 5], [5, 1, 0],
                                          [7, 1, 9], [9, BAR, 0]])
        for line in (0, 1, 2):
            self.assertEqual(cells(song, line), REST_MEASURE, f"line {line}")


class LyricsLine(EditCase):
    def test_typed_text_is_stored_full_width(self):
        cases = [("ab", "ａｂ"), ("a b1~", "ａ" + SPACE + "ｂ１～"), ("你好", "你好"),
                 # the box holds the measure's eight columns; what does not fit is not kept
                 ("abcdefghijkl", "ａｂｃｄｅｆｇｈ")]
        self.new()
        ops = [ONE_MEASURE]
        for line, (typed, _) in enumerate(cases, start=2):
            ops += [kind(line, "歌词"), lyrics(line, 3, typed)]
        song = self.edit(ops)
        for line, (typed, stored) in enumerate(cases, start=2):
            with self.subTest(typed=typed):
                # The words start under the first note, after the opening bar.
                self.assertEqual(song["lines"][line]["geci"], (SPACE + stored).ljust(11, SPACE))

    def test_box_covers_one_measure(self):
        self.new()
        two = self.edit(ONE_MEASURE, write(1, 10, 1), kind(3, "歌词"),
                        lyrics(3, 3, "ab"), lyrics(3, 12, "cd"))
        # The box covers a measure's own columns: 1..8 and 10..17.
        self.assertEqual(two["lines"][3]["geci"],
                         SPACE + "ａｂ" + SPACE * 7 + "ｃｄ" + SPACE * 8)
        # Emptying the box fills the measure with spaces; the other measure keeps its words.
        cleared = self.edit(lyrics(3, 15, ""))
        self.assertEqual(cleared["lines"][3]["geci"], SPACE + "ａｂ" + SPACE * 17)
        # At the last bar line (EndColumn - 1) and beyond, no box opens.
        self.assertRefused(cleared, lyrics(3, 18, "x"), lyrics(3, 19, "x"),
                           messages=[NOTICE, NOTICE])


class LineKind(EditCase):
    def test_new_kind_gives_rests_in_the_chord_lines_measures(self):
        self.new()
        before = self.edit(ONE_MEASURE, kind(2, "旋律"), write(2, 3, 6, 1),
                           ("--chord", "1:96:3"), ("--chord", "6:1:7"),
                           kind(4, "打击乐器"), ("--drum", "4:3:5"),
                           kind(3, "歌词"), lyrics(3, 1, "ab"))
        chord_line = [[0, BAR, 0], [1, 96, 3], [3, 1, 0], [6, 1, 7], [8, 1, 0], [10, BAR, 0]]
        self.assertEqual(cells(before, 0), chord_line)
        # The word flows onto the one note of the melody line above, at column 3.
        self.assertEqual(before["lines"][3]["geci"], SPACE * 3 + "ａ" + SPACE * 8)

        song = self.edit(kind(2, "打击乐器"), kind(4, "旋律"), kind(3, "歌词"), kind(5, "旋律"))
        rests = [[0, BAR, 0], [1, 1, 0], [3, 1, 0], [6, 1, 0], [8, 1, 0], [10, BAR, 0]]
        for line, name in [(2, "打击乐器"), (3, "歌词"), (4, "旋律"), (5, "旋律")]:
            self.assertEqual(song["lines"][line]["shuxing"], name)
            self.assertEqual(cells(song, line), rests, f"line {line}")
        self.assertEqual(cells(song, 0), chord_line)
        self.assertEqual(song["lines"][3]["geci"], SPACE * 12)


def measure_cells(song, line):
    """The cells of each measure of a line, columns counted from the measure's opening bar
    (which is left out; the closing bar is included)."""
    found = cells(song, line)
    bars = [i for i, (_, note, _) in enumerate(found) if note == BAR]
    return [[[col - found[opening][0], note, attr]
             for col, note, attr in found[opening + 1:closing + 1]]
            for opening, closing in zip(bars, bars[1:])]


def measure_lyrics(song, line):
    """The lyrics of each measure of a lyrics line, from the column after its opening bar
    through its closing bar."""
    bars = [col for col, note, _ in cells(song, line) if note == BAR]
    geci = song["lines"][line]["geci"]
    return [geci[opening + 1:closing + 1] for opening, closing in zip(bars, bars[1:])]


USED_LINES = (0, 1, 2, 3)


class MeasureEditing(EditCase):
    def three_measures(self):
        """Three measures that tell each other apart on the main melody, a second melody
        (line 2) and the lyrics (line 3), with a chord in the first; lines 4..20 unused."""
        self.new()
        song = self.edit(ONE_MEASURE, write(1, 1, 6), write(1, 10, 3), write(1, 19, 4, 0x10),
                         write(1, 21, 5, 1), kind(2, "旋律"), write(2, 3, 8, 0x90),
                         write(2, 12, 2, 1), kind(3, "歌词"), lyrics(3, 1, "ab"),
                         lyrics(3, 11, "cd"), lyrics(3, 20, "ef"), ("--chord", "1:96:3"))
        self.assertEqual(len(measure_cells(song, 1)), 3)
        return song

    def test_pasted_measures_repeat_the_copied_ones_on_every_line(self):
        before = self.three_measures()
        start = self.current
        for ops, order in [
            ((("--copy", "1:2"), ("--paste-before", "end")), [0, 1, 2, 0, 1]),
            ((("--copy", "2:end"), ("--paste-before", "1")), [1, 2, 0, 1, 2]),
            ((("--copy", "end:end"), ("--paste-before", "2")), [0, 2, 1, 2]),
            # The copy is taken once and may be pasted again; a later copy replaces it.
            ((("--copy", "3:3"), ("--paste-before", "1"), ("--paste-before", "1"),
              ("--copy", "1:1"), ("--paste-before", "end")), [2, 2, 0, 1, 2, 2]),
        ]:
            with self.subTest(ops=ops):
                song = self.edit(ops, start=start)
                for line in USED_LINES:
                    self.assertEqual(measure_cells(song, line),
                                     [measure_cells(before, line)[m] for m in order],
                                     f"line {line}")
                self.assertEqual(measure_lyrics(song, 3),
                                 [measure_lyrics(before, 3)[m] for m in order])
                for line in range(4, 21):
                    self.assertEqual(cells(song, line), [], f"line {line}")

    def test_inserted_measures_are_rests_and_delete_gives_the_song_back(self):
        before = self.three_measures()
        start = self.current
        rests = REST_MEASURE[1:]
        for place, index in [("1", 0), ("3", 2), ("end", 3)]:
            with self.subTest(place=place):
                song = self.edit(("--insert-measures", f"{place}:2"), start=start)
                for line in USED_LINES:
                    measures = measure_cells(song, line)
                    self.assertEqual(len(measures), 5, f"line {line}")
                    self.assertEqual(measures[index:index + 2], [rests, rests], f"line {line}")
                    self.assertEqual(measures[:index] + measures[index + 2:],
                                     measure_cells(before, line), f"line {line}")
                self.assertEqual(measure_lyrics(song, 3)[index:index + 2], [SPACE * 9] * 2)

                last = "end" if place == "end" else str(index + 2)
                again = self.edit(("--delete-measures", f"{index + 1}:{last}"))
                self.assertEqual(again["header"], before["header"])
                self.assertEqual(again["lines"], before["lines"])

    def test_deleting_measures(self):
        before = self.three_measures()
        start = self.current
        for measures, kept in [("2:2", [0, 2]), ("end:end", [0, 1]), ("1:2", [2]),
                               ("2:end", [0])]:
            with self.subTest(measures=measures):
                song = self.edit(("--delete-measures", measures), start=start)
                for line in USED_LINES:
                    self.assertEqual(measure_cells(song, line),
                                     [measure_cells(before, line)[m] for m in kept],
                                     f"line {line}")
                self.assertEqual(measure_lyrics(song, 3),
                                 [measure_lyrics(before, 3)[m] for m in kept])
        # Without any measure the song is an empty one, which takes new measures again.
        empty = self.edit(("--delete-measures", "1:end"), start=start)
        self.assertEqual(end_column(empty), 1)
        self.assertEqual(measure_cells(empty, 1), [])
        song = self.edit(("--insert-measures", "end:1"))
        self.assertEqual(cells(song, 1), REST_MEASURE)

    def test_refusals_leave_the_song_as_it_was(self):
        before = self.three_measures()
        self.assertRefused(
            before,
            ("--copy", "3:4"),  # the song has three measures
            ("--paste-before", "1"),  # nothing was copied
            ("--delete-measures", "4:end"),
            ("--copy", "end:2"),
            ("--copy", "1:1"), ("--paste-before", "5"), ("--insert-measures", "5:1"),
            ("--delete-measures", "1:4"),
            messages=[NOTICE] * 7)
        # The grid ends at column 10000: as many empty measures as fit go in, then no more
        # columns, whether empty measures or copied ones.
        self.assertRefused(before, ("--insert-measures", "end:1200"), messages=[SONG_TOO_LONG])
        fits = (10000 - end_column(before)) // 9
        full = self.edit(("--insert-measures", f"2:{fits}"))
        self.assertEqual(len(measure_cells(full, 1)), 3 + fits)
        self.assertGreater(end_column(full), 10000 - 9)
        self.assertRefused(full, ("--insert-measures", "end:1"), ("--copy", "1:1"),
                           ("--paste-before", "1"), messages=[SONG_TOO_LONG] * 2)

    def test_malformed_measure_operations_exit_2_and_write_nothing(self):
        self.new()
        self.edit(ONE_MEASURE)
        out = self.path("out.MUS")
        for args in [("--paste-before", "1"), ("--paste-before", "end", "--copy", "1:1"),
                     ("--copy", "1"), ("--copy", "0:1"), ("--copy", "2:1"), ("--copy", "x:2"),
                     ("--copy", "1:last"), ("--paste-before", "0"), ("--paste-before", ""),
                     ("--insert-measures", "1"), ("--insert-measures", "1:0"),
                     ("--insert-measures", "end:end"), ("--delete-measures", "3:2"),
                     ("--delete-measures", "-1:2")]:
            with self.subTest(args=args):
                result = run_cli("edit", self.current, "-o", out, *args)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertTrue(result.stderr)
                self.assertFalse(os.path.exists(out))


class UsageErrors(EditCase):
    def test_bad_operations_exit_2_and_write_nothing(self):
        self.new()
        out = self.path("out.MUS")
        for args in [("--write", "1:2:3"), ("--write", "21:1:6:0"), ("--write", "1:1:256:0"),
                     ("--write", "1:x:6:0"), ("--write",), ("--cursor", "1"),
                     ("--keys", "5 X"), ("--tool", "Y9"), ("--kind", "1:旋律"),
                     ("--kind", "2:和声"), ("--kind", "2:"), ("--chord", "1:96"),
                     ("--lyrics", "3:1"), ("--bogus", "1")]:
            with self.subTest(args=args):
                result = run_cli("edit", self.current, "-o", out, *args)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertTrue(result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_missing_files(self):
        self.new()
        self.assertEqual(run_cli("edit", self.current, "--write", "1:1:6:0").returncode, 2)
        self.assertEqual(run_cli("edit", "-o", self.path("out.MUS")).returncode, 2)
        result = run_cli("edit", self.path("missing.MUS"), "-o", self.path("out.MUS"))
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    main()
