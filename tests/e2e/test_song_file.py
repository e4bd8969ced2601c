#!/usr/bin/env python3
"""lumora-cli new and dump against the .MUS song file, byte by byte."""

import os
import socket
import stat
import threading

from lumora_e2e import (CANNOT_OPEN, SAVE_FAILED, SIGNATURE, WRONG_FORMAT, WorkDir, cell_block,
                        expected_line, header, iconv_from_gbk, line_map, line_properties,
                        main, run_cli, run_json, string)


def hex_bytes(text):
    return bytes.fromhex(text.replace("|", " "))


# The song every start-up creates: 4/4, "无标题", key C, tempo 120, lines 0 and 1 in use and
# nothing written. Typed out by hand, member by member.
STARTUP_SONG = b"".join([
    hex_bytes("00 00 | 06 00 CE DE B1 EA CC E2 | 00 00 | 01 00 | 01 00 | 03 00 | 78 00"),
    hex_bytes("13 00") + b"Orvy Music File 1.0",
    hex_bytes("01 00 15 00 00 00 00 00 00 00") + hex_bytes("00 00 01 00") + bytes(2 * 19),
    hex_bytes("03 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"),
    hex_bytes("0C 0C 00 00") + hex_bytes("00 00 00 00"),
    hex_bytes("01 00 15 00 00 00 00 00 00 00"),
    hex_bytes("00 00 | 64 00 | 00 00 | 04 00 BA CD C9 F9 | 00 00 | 06 00 BA CD C9 F9 B2 BF | 00"),
    hex_bytes("01 00 | 64 00 | 00 00 | 06 00 D6 F7 D0 FD C2 C9 | 00 00 | 06 00 D6 F7 D0 FD C2 C9"
              " | 01"),
    b"".join(bytes([i, 0]) + hex_bytes("64 00 00 00 00 00 00 00 00 00") + bytes([i % 16])
             for i in range(2, 21)),
])

# The header of the start-up song ends here; the rest does not depend on it.
STARTUP_HEADER_END = 20


class NewSong(WorkDir):
    def test_startup_song_bytes(self):
        result = run_cli("new", "-o", self.path("a.MUS"))
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout, b"")
        self.assertEqual(self.read("a.MUS").hex(" "), STARTUP_SONG.hex(" "))
        self.assertEqual(os.listdir(self.dir), ["a.MUS"], "a temporary file was left behind")

    def test_startup_song_reads_back(self):
        self.write("a.MUS", STARTUP_SONG)
        song = run_json(self, "dump", self.path("a.MUS"))
        self.assertEqual(song["header"], {
            "TimeSignature": 0, "Title": "无标题", "Comment": "", "LastLineIndex": 1,
            "EndColumn": 1, "Diao": 3, "Tempo": 120,
        })
        # Only the stored lines get cells back; the lines of empty kind stay clear.
        expected = [expected_line(0, shuxing="和声", name="和声部", cells=[(0, 12, 0)]),
                    expected_line(1, shuxing="主旋律", name="主旋律", cells=[(0, 12, 0)])]
        expected += [expected_line(i) for i in range(2, 21)]
        self.assertEqual(song["lines"], expected)

    def test_title_time_and_key(self):
        out = self.path("b.MUS")
        result = run_cli("new", "--title", "我的歌", "--time", "3/4", "--key", "bB", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

        header_fields = run_json(self, "dump", out)["header"]
        self.assertEqual(header_fields, {
            "TimeSignature": 1, "Title": "我的歌", "Comment": "", "LastLineIndex": 1,
            "EndColumn": 1, "Diao": 0x22, "Tempo": 120,
        })

        data = self.read("b.MUS")
        self.assertEqual(data[:20].hex(" "), hex_bytes(
            "01 00 | 06 00 CE D2 B5 C4 B8 E8 | 00 00 | 01 00 | 01 00 | 22 00 | 78 00").hex(" "))
        self.assertEqual(iconv_from_gbk(data[4:10]), "我的歌")
        self.assertEqual(data[20:], STARTUP_SONG[STARTUP_HEADER_END:])

    def test_key_names(self):
        for name, diao in [("C", 3), ("G", 7), ("#F", 0x16), ("#C", 0x13), ("bE", 0x25),
                           ("bB", 0x22)]:
            with self.subTest(key=name):
                out = self.path(f"{diao}.MUS")
                result = run_cli("new", "--key", name, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(run_json(self, "dump", out)["header"]["Diao"], diao)

    def test_time_signatures(self):
        for text, code in [("4/4", 0), ("3/4", 1), ("2/4", 2)]:
            with self.subTest(time=text):
                out = self.path(f"{code}.MUS")
                result = run_cli("new", "--time", text, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(self.read(f"{code}.MUS")[:2], bytes([code, 0]))

    def test_unwritable_target(self):
        out = self.path("no-such-folder/a.MUS")
        result = run_cli("new", "-o", out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode().splitlines()[0], SAVE_FAILED)
        self.assertFalse(os.path.exists(out))


# A 3/4 song in bE whose stored lines are 0, 1 and 5: the line map is what puts the third
# stored line back on line 5. Line 3 has no kind, so it stores properties but no cells.
THREE_LINE_CELLS = {
    # line 0: a G minor chord with pattern 2, then continue marks
    (0, 0): (12, 0), (1, 0): (228, 2), (3, 0): (1, 0), (5, 0): (1, 0), (7, 0): (12, 0),
    # line 1: degree 5 an octave down, a tied eighth, an eighth, degree 1 two octaves up
    (0, 1): (12, 0), (1, 1): (6, 0x90), (3, 1): (0x25, 1), (4, 1): (5, 1), (5, 1): (2, 0x20),
    (7, 1): (12, 0),
    # line 5: a triplet of eighths, degree 7 an octave up, a dash
    (0, 2): (12, 0), (1, 2): (0x43, 1), (2, 2): (0x44, 1), (3, 2): (0x45, 1),
    (4, 2): (8, 0x10), (6, 2): (14, 0), (7, 2): (12, 0),
}
THREE_LINE_RECORDS = [
    {"LineHao": 0, "shuxing": "和声", "name": "和声部"},
    {"LineHao": 1, "Volume": 110, "yueqi_bianhao": 0, "shuxing": "主旋律", "name": "主旋律"},
    {"LineHao": 3, "Volume": 70, "yueqi_bianhao": 73, "name": "长笛", "Chanel": 12},
    {"LineHao": 5, "Volume": 90, "yueqi_bianhao": 40, "shuxing": "旋律", "name": "小提琴",
     "Chanel": 9},
]


def three_line_song(*, signature=SIGNATURE, last_line_index=2, end_column=8,
                    stored=(0, 1, 5), cells=None, diao=0x25, tempo=96,
                    records=THREE_LINE_RECORDS):
    return b"".join([
        header(time=1, title="山歌", comment="民歌改编", last_line_index=last_line_index,
               end_column=end_column, diao=diao, tempo=tempo),
        string(signature),
        line_map(stored),
        cells if cells is not None else cell_block(end_column + 1, len(stored),
                                                   THREE_LINE_CELLS),
        line_properties(records),
    ])


def cells_of(stored_line, columns=range(9)):
    return [[column, *THREE_LINE_CELLS[(column, stored_line)]] for column in columns
            if (column, stored_line) in THREE_LINE_CELLS]


class OpenSong(WorkDir):
    def test_stored_lines_go_back_to_their_own_lines(self):
        song = run_json(self, "dump", self.write("three.MUS", three_line_song()))
        self.assertEqual(song["header"], {
            "TimeSignature": 1, "Title": "山歌", "Comment": "民歌改编", "LastLineIndex": 2,
            "EndColumn": 8, "Diao": 0x25, "Tempo": 96,
        })
        expected = [expected_line(i) for i in range(21)]
        expected[0] = expected_line(0, shuxing="和声", name="和声部", cells=cells_of(0))
        expected[1] = expected_line(1, Volume=110, shuxing="主旋律", name="主旋律",
                                    cells=cells_of(1))
        expected[3] = expected_line(3, Volume=70, yueqi_bianhao=73, name="长笛", Chanel=12)
        expected[5] = expected_line(5, Volume=90, yueqi_bianhao=40, shuxing="旋律",
                                    name="小提琴", Chanel=9, cells=cells_of(2))
        for i in range(21):
            with self.subTest(line=i):
                self.assertEqual(song["lines"][i], expected[i])

    def test_cells_beyond_the_header_are_not_read_into_the_song(self):
        # A cell array larger than LastLineIndex and EndColumn call for: only stored lines
        # 0..LastLineIndex and columns 0..EndColumn come back, whatever lies beyond.
        junk = dict(THREE_LINE_CELLS)
        junk.update({(10, j): (2, 0) for j in range(4)})
        junk.update({(column, 3): (3, 0) for column in range(9)})
        data = three_line_song(stored=(0, 1, 5, 7), cells=cell_block(12, 4, junk))
        song = run_json(self, "dump", self.write("wide.MUS", data))
        self.assertEqual(song["lines"][0]["cells"], cells_of(0))
        self.assertEqual(song["lines"][1]["cells"], cells_of(1))
        self.assertEqual(song["lines"][5]["cells"], cells_of(2))
        self.assertEqual(song["lines"][7]["cells"], [])


class Refusals(WorkDir):
    def assertRefused(self, path, message):
        result = run_cli("dump", path)
        stderr = result.stderr.decode("utf-8", errors="replace")
        self.assertEqual(result.returncode, 1, stderr)
        self.assertEqual(result.stdout, b"")
        lines = stderr.splitlines()
        self.assertTrue(lines, "nothing on stderr")
        self.assertEqual(lines[0], message)
        other = CANNOT_OPEN if message == WRONG_FORMAT else WRONG_FORMAT
        self.assertNotIn(other, stderr)

    def test_another_signature(self):
        for signature in [b"orvy music file 1.0", b"ORVY MUSIC FILE 1.0", b"Orvy Music File 2.0",
                          b"Orvy Music File 1.", b"Orvy Music File 1.0 ", b""]:
            with self.subTest(signature=signature):
                path = self.write("sig.MUS", three_line_song(signature=signature))
                self.assertRefused(path, WRONG_FORMAT)

    def test_truncated_file(self):
        for length in range(len(STARTUP_SONG)):
            with self.subTest(length=length):
                self.assertRefused(self.write("cut.MUS", STARTUP_SONG[:length]), CANNOT_OPEN)

    def test_cell_array_smaller_than_the_header_calls_for(self):
        cases = {
            "columns 0..7 for EndColumn 8": cell_block(8, 3, THREE_LINE_CELLS),
            "two stored lines for LastLineIndex 2": cell_block(9, 2, THREE_LINE_CELLS),
            "one plane": cell_block(9, 3, THREE_LINE_CELLS, planes=1),
            "no cells at all": cell_block(0, 0, {}),
        }
        for what, cells in cases.items():
            with self.subTest(what):
                self.assertRefused(self.write("small.MUS", three_line_song(cells=cells)),
                                   CANNOT_OPEN)

    def test_line_map_entry_outside_the_lines(self):
        for entry in (21, -1, 100):
            with self.subTest(entry=entry):
                data = three_line_song(stored=(0, 1, entry),
                                       cells=cell_block(9, 3, THREE_LINE_CELLS))
                self.assertRefused(self.write("map.MUS", data), CANNOT_OPEN)

    def test_songs_the_editor_cannot_make(self):
        cases = {
            "a code outside the editor's set": three_line_song(
                cells=cell_block(9, 3, {**THREE_LINE_CELLS, (2, 2): (19, 0)})),
            "a triplet group of two": three_line_song(
                cells=cell_block(9, 3, {**THREE_LINE_CELLS, (3, 2): (0x05, 1)})),
            "a tie on a rest": three_line_song(
                cells=cell_block(9, 3, {**THREE_LINE_CELLS, (3, 1): (0x21, 1)})),
            "a main melody measure an eighth short": three_line_song(
                cells=cell_block(9, 3, {**THREE_LINE_CELLS, (1, 1): (6, 0x91)})),
            "cells on a line without a kind": three_line_song(stored=(0, 1, 3)),
            "a cell at the end column": three_line_song(
                cells=cell_block(9, 3, {**THREE_LINE_CELLS, (8, 2): (3, 0)})),
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.assertRefused(self.write("bad.MUS", data), CANNOT_OPEN)

    def test_header_values_no_lumora_writes(self):
        """Keys the key dialog gives, tempos 60..200, volumes 0..127; at the bounds the
        song opens."""
        def volume(value):
            return [{**r, "Volume": value} if r["LineHao"] == 3 else r
                    for r in THREE_LINE_RECORDS]
        refused = {
            "key -32768": three_line_song(diao=-32768),
            "key 0": three_line_song(diao=0),
            "key 0x28": three_line_song(diao=0x28),
            "key 0x33": three_line_song(diao=0x33),
            "tempo -32768": three_line_song(tempo=-32768),
            "tempo 59": three_line_song(tempo=59),
            "tempo 201": three_line_song(tempo=201),
            "volume -1": three_line_song(records=volume(-1)),
            "volume 128": three_line_song(records=volume(128)),
        }
        for what, data in refused.items():
            with self.subTest(what):
                self.assertRefused(self.write("bad.MUS", data), CANNOT_OPEN)
        for data in (three_line_song(diao=0x21, tempo=60, records=volume(0)),
                     three_line_song(diao=0x27, tempo=200, records=volume(127))):
            result = run_cli("dump", self.write("edge.MUS", data))
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_missing_file_or_folder(self):
        self.assertRefused(self.path("absent.MUS"), CANNOT_OPEN)
        self.assertRefused(self.dir, CANNOT_OPEN)

    def test_empty_file(self):
        self.assertRefused(self.write("empty.MUS", b""), CANNOT_OPEN)


class StreamTargets(WorkDir):
    """A device or a pipe named as output is written into, never replaced; a socket is
    refused."""

    def test_stdout_fifo_and_dev_null(self):
        song = self.path("a.MUS")
        self.assertEqual(run_cli("new", "--key", "bE", "-o", song).returncode, 0)
        midi = self.path("a.mid")
        self.assertEqual(run_cli("export-midi", song, midi).returncode, 0)
        expected = {"new": self.read("a.MUS"), "export-midi": self.read("a.mid")}

        # /dev/stdout as a pipe to the reader that started the program.
        for command, args in (("new", ["--key", "bE", "-o"]), ("export-midi", [song])):
            with self.subTest(command, target="/dev/stdout"):
                result = run_cli(command, *args, "/dev/stdout")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, expected[command])

        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for command, args in (("new", ["--key", "bE", "-o"]), ("export-midi", [song])):
            with self.subTest(command, target="a FIFO"):
                got = []

                def read_all():
                    with open(fifo, "rb") as pipe:
                        got.append(pipe.read())
                reader = threading.Thread(target=read_all)
                reader.start()
                result = run_cli(command, *args, fifo)
                reader.join(60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(got, [expected[command]])
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

        result = run_cli("export-midi", song, "/dev/null")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.MUS", "a.mid", "pipe"])

    def test_socket_is_refused(self):
        song = self.path("a.MUS")
        self.assertEqual(run_cli("new", "-o", song).returncode, 0)
        target = self.path("sock")
        with socket.socket(socket.AF_UNIX) as server:
            server.bind(target)
            result = run_cli("export-midi", song, target)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr.decode(), f"lumora-cli export-midi: cannot write "
                             f"{target}: it is a socket, not a file\n")
            self.assertTrue(stat.S_ISSOCK(os.lstat(target).st_mode))


class UsageErrors(WorkDir):
    def test_usage_errors_exit_2(self):
        song = self.write("a.MUS", STARTUP_SONG)
        out = self.path("out.MUS")
        cases = [
            [],
            ["replay", song],
            ["dump"],
            ["dump", song, song],
            ["new"],
            ["new", "--title", "歌"],
            ["new", "-o"],
            ["new", "--time", "6/8", "-o", out],
            ["new", "--key", "H", "-o", out],
            ["new", "--key", "-o", out],
            ["new", "--tempo", "90", "-o", out],
            ["tables", "extra"],
        ]
        for args in cases:
            with self.subTest(args=args):
                result = run_cli(*args)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
                self.assertEqual(result.stdout, b"")
                self.assertNotEqual(result.stderr, b"")
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    main()
