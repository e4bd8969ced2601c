"""What the MusicXML and import sessions share: a work folder whose lumora-cli runs must
succeed silently, songs written note by note at their time in the melody, and MuseScore 3 run
headless to convert a file."""

import os
import subprocess

from lumora_e2e import WorkDir, melody_times, run_cli, run_json


def sung_note_columns(cells):
    """The columns of the notes of a melody line that take a word: rests and the second note
    of a tie (the arc between two notes of the same pitch) take none."""
    columns = []
    previous = None
    for col, note, attr in cells:
        code = note & 0x1F
        if not 1 <= code <= 8:
            continue
        octave = (attr >> 4) & 0x07
        pitch = (code, -octave if attr & 0x80 else octave)
        tied_on = (previous is not None and previous[0] & 0x20 and previous[1][0] != 1
                   and previous[1] == pitch)
        if code != 1 and not tied_on:
            columns.append(col)
        previous = (note, pitch)
    return columns


def measure_words(cells, first, end, words):
    """The text of a lyric box over columns first..end - 1: the next word for each of its
    sung notes, a full-width space where the words have run out."""
    return "".join(next(words, "") or "\u3000"
                   for col in sung_note_columns(cells) if first <= col < end)


class ScoreCase(WorkDir):
    def run_ok(self, *args):
        result = run_cli(*args)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode(errors='replace')}")
        self.assertEqual(result.stderr, b"", f"{args}")

    def musescore(self, source, target):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.dir,
                   HOME=self.dir)
        result = subprocess.run(["mscore3", "-o", target, source], capture_output=True,
                                timeout=180, env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertTrue(os.path.getsize(target) > 0, f"mscore3 wrote no {target}")


class SongWriter:
    """Writes notes into the main melody by their time from the start of the song, so that the
    columns the re-layout gives them need not be known in advance."""

    def __init__(self, case, path, time=None, key="G"):
        self.case = case
        self.path = path
        case.run_ok("new", *(["--time", time] if time else []), "--key", key, "-o", path)

    def edit(self, *args):
        self.case.run_ok("edit", self.path, "-o", self.path, *args)

    def dump(self):
        return run_json(self.case, "dump", self.path)

    def column_at(self, time):
        """The column of the note or rest that starts at time, or EndColumn at the end of the
        song (a write there adds a measure)."""
        song = self.dump()
        cells = song["lines"][1]["cells"]
        start = 0
        for (col, _, _), units in zip(cells, melody_times(cells)):
            if units and start == time:
                return col
            start += units
        self.case.assertEqual(time, start, f"no cell starts at {time}: {cells}")
        return song["header"]["EndColumn"]

    def put(self, time, note, attr=0):
        self.edit("--write", f"1:{self.column_at(time)}:{note}:{attr}")

    def tie(self, time):
        self.edit("--tool", "YLianYin", "--cursor", f"1:{self.column_at(time)}", "--apply")
