"""Shared helpers of the end-to-end tests: running lumora-cli and building song files by hand.

Each test program takes the path of the built lumora-cli as its first argument (CTest passes
it); the remaining arguments go to unittest. LUMORA_CLI in the environment serves when a
program is run by hand without one.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from fractions import Fraction

CLI = os.environ.get("LUMORA_CLI", "")

SIGNATURE = b"Orvy Music File 1.0"
WRONG_FORMAT = "文件格式不对，不能打开该文件"
CANNOT_OPEN = "不能打开文件。"
SAVE_FAILED = "存盘不成功。请再试一次。"

LINES = 21


def main():
    global CLI
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        CLI = sys.argv.pop(1)
    if not CLI or not os.access(CLI, os.X_OK):
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-lumora-cli [unittest options]")
    unittest.main()


def wait_until(predicate, timeout, what, interval=0.1):
    """Calls predicate until it returns something true and returns that; after timeout
    seconds fails with "timed out after T s waiting for WHAT". The tests wait for what they
    can see (a window, a file, a picture) rather than for a guessed time, so that a loaded
    machine only makes them slower; the timeouts are generous for that reason."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def run_cli(*args, cwd=None):
    """Runs lumora-cli; stdout and stderr come back as bytes."""
    return subprocess.run([CLI, *args], capture_output=True, timeout=60, cwd=cwd)


def run_json(testcase, *args):
    result = run_cli(*args)
    testcase.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
    return json.loads(result.stdout.decode("utf-8"))


class WorkDir(unittest.TestCase):
    """A test with a temporary folder of its own."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-e2e-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def iconv_from_gbk(data):
    """Decodes GBK bytes with iconv, a converter that shares nothing with the program."""
    iconv = shutil.which("iconv")
    if iconv is None:
        raise AssertionError("iconv is needed to check GBK text")
    result = subprocess.run([iconv, "-f", "GBK", "-t", "UTF-8"], input=data,
                            capture_output=True, timeout=30, check=True)
    return result.stdout.decode("utf-8")


# --- Song files, byte by byte -------------------------------------------------------------

def i16(value):
    return struct.pack("<h", value)


def string(text):
    """A 16-bit byte length, then the text; str is stored as GBK, bytes as they are."""
    data = text.encode("gbk") if isinstance(text, str) else text
    return struct.pack("<H", len(data)) + data


def descriptor(*counts):
    """Array descriptor: the number of dimensions, then each one's element count and lower
    bound (always 0 in our files)."""
    return i16(len(counts)) + b"".join(struct.pack("<ii", count, 0) for count in counts)


def header(*, time=0, title="无标题", comment="", last_line_index=1, end_column=1, diao=3,
           tempo=120):
    return (i16(time) + string(title) + string(comment) + i16(last_line_index)
            + i16(end_column) + i16(diao) + i16(tempo))


def line_map(stored, count=LINES):
    entries = list(stored) + [0] * (count - len(stored))
    return descriptor(count) + b"".join(i16(entry) for entry in entries)


def cell_block(columns, stored, cells, planes=2):
    """cells maps (column, stored line) to (note byte, attribute byte); the stored line
    varies fastest, then the column, then the plane."""
    data = bytearray()
    for plane in range(planes):
        for column in range(columns):
            for j in range(stored):
                data.append(cells.get((column, j), (0, 0))[plane])
    return descriptor(planes, columns, stored) + bytes(data)


def line_record(LineHao, Volume=100, yueqi_bianhao=0, shuxing="", geci="", name="",
                Chanel=None):
    channel = LineHao % 16 if Chanel is None else Chanel
    return (i16(LineHao) + i16(Volume) + i16(yueqi_bianhao) + string(shuxing) + string(geci)
            + string(name) + bytes([channel]))


def line_properties(records):
    """records: keyword arguments of line_record for some lines; the others get the
    properties of an unused line."""
    by_line = {r["LineHao"]: r for r in records}
    return descriptor(LINES) + b"".join(
        line_record(**by_line.get(i, {"LineHao": i})) for i in range(LINES))


def expected_line(LineHao, Volume=100, yueqi_bianhao=0, shuxing="", geci="", name="",
                  Chanel=None, cells=()):
    """A line as dump prints it."""
    return {
        "LineHao": LineHao,
        "Volume": Volume,
        "yueqi_bianhao": yueqi_bianhao,
        "shuxing": shuxing,
        "geci": geci,
        "Chanel": LineHao % 16 if Chanel is None else Chanel,
        "name": name,
        "cells": [list(cell) for cell in cells],
    }


# --- The score's invariants, checked on a dumped song ---------------------------------------
#
# The time rules are written out here again from the cell encoding, on purpose without the
# program's help: a measure that comes out short or long is found whatever the writer and the
# re-layout believe.

BAR = 12
DOT = 13
DASH = 14
TRIPLET = 0x40
TIE = 0x20
ACCIDENTALS_AND_MARKS = {9, 10, 11, 15, 16, 17, 18}
MEASURE_UNITS = {0: 384, 1: 288, 2: 192}
MELODY_KINDS = ("主旋律", "旋律", "歌词")
BEAT_KINDS = ("和声", "打击乐器")


def code_of(note):
    return note & ~(TRIPLET | TIE)


def halved(units, times=1):
    """units halved `times` times, every halving rounded to the nearest integer with halves
    going to the even neighbour: 96 gives 48, 24, 12, 6, 3, 2, 1, 0."""
    value = units
    for _ in range(times):
        value = round(Fraction(value, 2))
    return value


def melody_times(cells):
    """The time of each cell of a melody-type line, in units, in column order (the dump lists
    only non-empty cells, and empty cells take no time)."""
    times = []
    last_timed = 0
    for _, note, attr in cells:
        code = code_of(note)
        if 1 <= code <= 8:
            units = halved(96, attr & 0x0F)
        elif code == DASH:
            units = 96
        elif code == DOT:
            units = halved(last_timed)
        else:
            units = 0
        if note & TRIPLET:
            units = round(Fraction(2 * units, 3))
        times.append(units)
        if units:
            last_timed = units
    return times


def beat_times(cells):
    return [0 if note == BAR else 96 for _, note, _ in cells]


def measures(cells, times):
    """(closing bar column, cells, total units) of each measure of a line."""
    found = []
    content, total = [], 0
    for cell, units in zip(cells[1:], times[1:]):
        if cell[1] == BAR:
            found.append((cell[0], content, total))
            content, total = [], 0
        else:
            content.append(cell)
            total += units
    return found


def assert_song_invariants(testcase, song):
    """Column 0 and EndColumn - 1 hold bar lines on every line in use, the bar lines stand in
    the same columns on all of them, nothing lies at or beyond EndColumn, every measure holds
    the time of the time signature, no accidental or mark stands directly before a bar line,
    triplet cells come in groups of three of one value, and a lyrics line has one character
    per column up to EndColumn."""
    end = song["header"]["EndColumn"]
    units = MEASURE_UNITS[song["header"]["TimeSignature"]]
    reference = None
    for line in song["lines"]:
        kind = line["shuxing"]
        if not kind:
            continue
        what = f"line {line['LineHao']} ({kind})"
        cells = line["cells"]
        columns = [cell[0] for cell in cells]
        testcase.assertTrue(cells and cells[0][:2] == [0, BAR], f"{what}: no bar line at 0")
        testcase.assertEqual(columns, sorted(set(columns)), what)
        testcase.assertLess(columns[-1], end, f"{what}: cells at or beyond EndColumn {end}")
        bars = [col for col, note, _ in cells if note == BAR]
        testcase.assertEqual(bars[-1], end - 1, f"{what}: last bar line not at EndColumn - 1")
        if reference is None:
            reference = (what, bars)
        else:
            testcase.assertEqual(bars, reference[1], f"bar lines of {what} and {reference[0]}")

        if kind in BEAT_KINDS:
            times = beat_times(cells)
        else:
            testcase.assertIn(kind, MELODY_KINDS)
            times = melody_times(cells)
        wrong = [(bar, total) for bar, _, total in measures(cells, times) if total != units]
        testcase.assertEqual(wrong, [], f"{what}: (closing bar, units) of measures that do not "
                                        f"hold {units} units; cells {cells}")
        if kind in BEAT_KINDS:
            continue

        for (col, note, _), following in zip(cells, cells[1:]):
            if code_of(note) in ACCIDENTALS_AND_MARKS:
                testcase.assertNotEqual(following[1], BAR,
                                        f"{what}: column {col} holds a mark before a bar line")
        for bar, content, _ in measures(cells, times):
            triplets = [cell for cell in content if cell[1] & TRIPLET]
            groups = [triplets[i:i + 3] for i in range(0, len(triplets), 3)]
            testcase.assertTrue(
                all(len(group) == 3 and len({attr & 0x0F for _, _, attr in group}) == 1
                    for group in groups),
                f"{what}: triplet cells of the measure closed at {bar}: {triplets}")
        if kind == "歌词":
            testcase.assertEqual(len(line["geci"]), end + 1, f"{what}: lyrics {line['geci']!r}")
