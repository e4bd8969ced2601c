"""What the MusicXML and import sessions share: a work folder whose lumora-cli runs must
succeed silently, songs written note by note at their time in the melody, and MuseScore 3 run
headless to convert a file."""

import os
import subprocess

from lumora_e2e import WorkDir, melody_times, run_cli, run_json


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
