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
import unittest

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


def run_cli(*args, cwd=None):
    """Runs lumora-cli; stdout and stderr come back as bytes."""
    return subprocess.run([CLI, *args], capture_output=True, timeout=60, cwd=cwd)


def run_json(testcase, *args):
    result = run_cli(*args)
    testcase.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
    return json.loads(result.stdout.decode("utf-8"))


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
