"""The command line itself: the same rules for options, numbers, text and file names in every
command, each command's help, and operations applied in the order given."""

import os
import pty
import shutil
import subprocess

import lumora_e2e
from lumora_e2e import WorkDir, main, run_cli, run_json

COMMANDS = ("new", "dump", "edit", "export-midi", "export-musicxml", "render-wav", "render-png",
            "export-pdf", "export-pages", "play", "tables", "import")

# Options each command's help names.
HELP_NAMES = {
    "new": ["--title", "--time", "--key", "--output"],
    "dump": ["IN.MUS"],
    "edit": ["--output", "--write", "--cursor", "--keys", "--tool", "--apply", "--kind",
             "--lyrics", "--chord", "--drum", "--name", "--volume", "--instrument", "--channel",
             "--title", "--tempo", "--set-key", "--auto-chords", "--auto-bass", "--auto-drums"],
    "export-midi": ["--resume-column"],
    "export-musicxml": ["IN.MUS"],
    "render-wav": ["--soundfont", "--rate"],
    "render-png": ["--hscroll", "--vscroll", "--size"],
    "export-pdf": ["--paper", "--page", "--with-drums", "--words", "--music"],
    "export-pages": ["--dpi", "--paper", "--page", "--with-drums"],
    "play": ["--out", "--resume-column", "--seconds"],
    "tables": [],
    "import": ["--output", "--part", "--key", "--all-parts"],
}

# Numbers no option takes: signs doubled or misplaced, magnitudes past every integer type, and
# magnitudes that come back in range when cut to 32 or 64 bits.
BAD_NUMBERS = ("-9223372036854775808", "--9223372036854775808", "99999999999999999999",
               "18446744073709551716", "4294967396", "-4294967196", "--100", "+100", "0x",
               "0x-64", "1e2", "100.0", " 100", "")

# (command, option, a value in range, how a number is written into the value)
NUMBER_OPTIONS = (
    ("edit", "--tempo", "{}"),
    ("edit", "--volume", "1:{}"),
    ("edit", "--write", "1:1:6:{}"),
    ("export-midi", "--resume-column", "{}"),
    ("play", "--resume-column", "{}"),
    ("render-wav", "--rate", "{}"),
    ("render-png", "--hscroll", "{}"),
    ("render-png", "--size", "{}x100"),
    ("export-pages", "--dpi", "{}"),
    ("import", "--part", "{}"),
)


class CommandLine(WorkDir):
    def setUp(self):
        super().setUp()
        self.song = self.path("song.MUS")
        self.assertEqual(run_cli("new", "-o", self.song).returncode, 0)
        self.out = self.path("out")

    def arguments(self, command, song=None):
        """The files a command takes, with the song file `song`; anything it writes goes to
        self.out."""
        song = song or self.song
        return {
            "new": ["-o", self.out],
            "dump": [song],
            "edit": [song, "-o", self.out],
            "export-midi": [song, self.out],
            "export-musicxml": [song, self.out],
            "render-wav": [song, self.out],
            "render-png": [song, self.out],
            "export-pdf": [song, self.out],
            "export-pages": [song, self.out],
            "play": [song, "--out", f"record:{self.out}"],
            "tables": [],
            "import": [song, "-o", self.out],
        }[command]

    def assertUsageError(self, *args):
        result = run_cli(*args)
        self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout, b"")
        self.assertTrue(result.stderr.startswith(f"lumora-cli {args[0]}: ".encode()),
                        result.stderr)
        self.assertIn(f"Usage: lumora-cli {args[0]}".encode(), result.stderr)
        self.assertFalse(os.path.exists(self.out))
        return result

    def test_unknown_options_and_stray_dashes_are_usage_errors_in_every_command(self):
        for command in COMMANDS:
            for extra in (["--foo"], ["--foo=1"], ["-x"], ["-x.MUS"], ["---"], ["extra"]):
                with self.subTest(command=command, extra=extra):
                    result = self.assertUsageError(command, *self.arguments(command), *extra)
                    # The message names the argument that is not taken.
                    self.assertIn(extra[0].split("=")[0].encode(), result.stderr.split(b"\n")[0])

    def test_song_file_with_a_leading_dash_only_after_the_options_end(self):
        dashed = "-x.MUS"
        self.assertEqual(run_cli("new", "-o", self.path(dashed)).returncode, 0)
        for command in COMMANDS:
            # import reads other programs' files, not songs; its own tests give it those.
            if command in ("new", "tables", "import"):
                continue
            with self.subTest(command=command):
                # Without "--" the name reads as an option.
                self.assertUsageError(command, *self.arguments(command, dashed))
                options = [a for a in self.arguments(command, dashed) if a != dashed]
                if command in ("dump", "edit", "play"):
                    args = [*options, "--", dashed]
                else:
                    args = ["--", dashed, *options]
                result = run_cli(command, *args, cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                if command != "dump":
                    self.assertTrue(os.path.exists(self.out))
                    shutil.rmtree(self.out) if os.path.isdir(self.out) else os.remove(self.out)
        # After "--" even an option's name is a file name: here one that does not exist.
        result = run_cli("dump", "--", "--tempo", cwd=self.dir)
        self.assertEqual(result.returncode, 1, result.stderr.decode(errors="replace"))

    def test_numbers_out_of_every_range_and_form_are_usage_errors(self):
        for command, option, form in NUMBER_OPTIONS:
            for number in BAD_NUMBERS:
                with self.subTest(command=command, option=option, number=number):
                    self.assertUsageError(command, *self.arguments(command), option,
                                          form.format(number))
            with self.subTest(command=command, option=option, value="missing"):
                self.assertUsageError(command, *self.arguments(command), option)

    def test_accepted_number_forms(self):
        for value, tempo in (("100", 100), ("0x64", 100), ("0X64", 100), ("060", 60),
                             ("0xc8", 200)):
            for args in ((self.song, "-o", self.out, "--tempo", value),
                         (self.song, f"--tempo={value}", f"--output={self.out}")):
                with self.subTest(args=args):
                    result = run_cli("edit", *args)
                    self.assertEqual(result.returncode, 0,
                                     result.stderr.decode(errors="replace"))
                    self.assertEqual(run_json(self, "dump", self.out)["header"]["Tempo"], tempo)
        # A negative column reaches the note writer as it did (and writes nothing there).
        self.assertEqual(run_cli("edit", self.song, "-o", self.out, "--write",
                                 "1:-0x10:6:0").returncode, 0)

    def test_text_that_is_not_utf8_is_a_usage_error_in_every_command_that_takes_text(self):
        bad = b"\xff\xfe"
        for args in (("new", "--title", bad, "-o", self.out),
                     ("edit", self.song, "-o", self.out, "--title", bad),
                     ("edit", self.song, "-o", self.out, "--name", b"1:" + bad),
                     ("edit", self.song, "-o", self.out, "--lyrics", b"3:1:" + bad)):
            with self.subTest(args=args):
                self.assertUsageError(*args)

    def test_help_of_each_command_names_its_options(self):
        for command in COMMANDS:
            with self.subTest(command=command):
                result = run_cli(command, "--help")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(result.stderr, b"")
                text = result.stdout.decode("utf-8")
                self.assertIn(f"Usage: lumora-cli {command}", text)
                for name in HELP_NAMES[command]:
                    self.assertIn(name, text)
                # The same help comes with the files given, and writes nothing.
                self.assertEqual(
                    run_cli(command, *self.arguments(command), "-h").stdout, result.stdout)
                self.assertFalse(os.path.exists(self.out))
        result = run_cli("--help")
        self.assertEqual(result.returncode, 0)
        for command in COMMANDS:
            self.assertIn(f"  {command} ".encode(), result.stdout)

    def test_commands_that_draw_or_sound_need_the_companion_and_the_others_do_not(self):
        # A lumora-cli copied alone: files are read and written as ever, and a command that
        # draws or sounds says what is missing.
        os.mkdir(self.path("alone"))
        alone = shutil.copy(lumora_e2e.CLI, self.path("alone"))
        midi = subprocess.run([alone, "export-midi", self.song, self.path("song.mid")],
                              capture_output=True, timeout=60)
        self.assertEqual(midi.returncode, 0, midi.stderr)
        for command in ("render-wav", "render-png", "export-pdf", "export-pages", "play"):
            result = subprocess.run([alone, command, self.song, self.out], capture_output=True,
                                    timeout=60)
            self.assertEqual(result.returncode, 1, command)
            self.assertEqual(result.stderr.decode(),
                             "lumora-cli: cannot start lumora-cli-media: "
                             "No such file or directory\n")
        self.assertFalse(os.path.exists(self.out))

    def test_help_with_a_value_and_empty_names_are_usage_errors(self):
        for command in COMMANDS:
            with self.subTest(command=command):
                self.assertUsageError(command, *self.arguments(command), "--help=3")
        result = run_cli("--help=3")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertUsageError("play", self.song, "--out", "")
        self.assertUsageError("render-wav", self.song, self.out, "--soundfont", "")

    def test_import_names_the_file_it_cannot_read(self):
        missing = self.path("missing.musicxml")
        noise = self.write("noise.mid", b"MThd\x00\x00")
        for path in (missing, noise, self.song):
            with self.subTest(path=path):
                result = run_cli("import", path, "-o", self.out)
                self.assertEqual(result.returncode, 1, result.stderr.decode(errors="replace"))
                self.assertTrue(result.stderr.startswith(f"lumora-cli import: {path}: ".encode()),
                                result.stderr)
                self.assertFalse(os.path.exists(self.out))
        self.assertUsageError("import", self.song, "-o", self.out, "--key", "H")

    def test_edit_applies_operations_in_the_order_given(self):
        # Each toolbar button is applied where the cursor is at the time: 5 on column 1 and
        # 6 on column 3. Taken option by option, both cursors would come first.
        result = run_cli("edit", self.song, "-o", self.out, "--cursor", "1:1", "--tool", "Y5",
                         "--apply", "--cursor", "1:3", "--tool", "Y6", "--apply")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        cells = {c[0]: c[1] for c in run_json(self, "dump", self.out)["lines"][1]["cells"]}
        self.assertEqual((cells[1], cells[3]), (6, 7))
        for tempos, last in ((("90", "120"), 120), (("120", "90"), 90)):
            with self.subTest(tempos=tempos):
                result = run_cli("edit", self.song, "-o", self.out, "--tempo", tempos[0],
                                 "--title", "x", "--tempo", tempos[1])
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(run_json(self, "dump", self.out)["header"]["Tempo"], last)


def run_on_terminal(*args):
    """Runs lumora-cli with stderr on a terminal (a pseudo-terminal); its exit status and
    what it drew there."""
    primary, secondary = pty.openpty()
    try:
        result = subprocess.run([lumora_e2e.CLI, *args], stdout=subprocess.DEVNULL,
                                stderr=secondary, timeout=300)
    finally:
        os.close(secondary)
    drawn = b""
    while True:
        try:
            chunk = os.read(primary, 4096)
        except OSError:  # the terminal is closed once everything is read
            break
        if not chunk:
            break
        drawn += chunk
    os.close(primary)
    return result.returncode, drawn


class ProgressBars(WorkDir):
    def test_long_commands_draw_a_bar_on_a_terminal_and_nothing_in_a_pipe(self):
        song = self.path("song.MUS")
        self.assertEqual(run_cli("new", "-o", song).returncode, 0)
        for command, out in (("render-wav", "song.wav"), ("export-pages", "pages")):
            with self.subTest(command):
                status, drawn = run_on_terminal(command, song, self.path(out))
                self.assertEqual(status, 0, drawn)
                self.assertIn(f"\r{command} [".encode(), drawn)
                self.assertIn(b"] 100%", drawn)
                self.assertTrue(drawn.endswith(b"\r\x1b[K"), drawn[-40:])
                piped = run_cli(command, song, self.path("piped-" + out))
                self.assertEqual((piped.returncode, piped.stderr), (0, b""))


class PlaySeconds(WorkDir):
    def setUp(self):
        super().setUp()
        new = self.path("new.MUS")
        self.song = self.path("song.MUS")
        self.assertEqual(run_cli("new", "-o", new).returncode, 0)
        # Four quarter notes at tempo 60: one a second.
        result = run_cli("edit", new, "-o", self.song, "--tempo", "60", "--write", "1:1:2:0",
                         "--write", "1:3:3:0", "--write", "1:5:4:0", "--write", "1:7:5:0")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def notes_played(self, seconds):
        record = self.path("play.txt")
        result = run_cli("play", self.song, "--out", f"record:{record}", "--seconds", seconds)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(record, encoding="ascii") as f:
            values = [int(line.split()[1], 16) for line in f.read().splitlines()]
        return len([v for v in values if v & 0xF0 == 0x90 and v >> 16 > 0])

    def test_fractions_of_a_second(self):
        self.assertEqual(self.notes_played("0.5"), 1)
        self.assertEqual(self.notes_played("1.5"), 2)
        self.assertEqual(run_cli("play", self.song, "--seconds", "0.5", "--out", "null")
                         .returncode, 0)

    def test_bad_seconds(self):
        for seconds in ("0", "0.0", "-0.5", "--1", ".", "1e3", "0.5.5", "inf", "nan",
                        "86400.5", "86401", "0x"):
            with self.subTest(seconds=seconds):
                result = run_cli("play", self.song, "--out", "null", "--seconds", seconds)
                self.assertEqual(result.returncode, 2, result.stderr.decode(errors="replace"))
        # Whole numbers are told the range fractions have, for 0.5 is taken.
        for seconds in ("-1", "0", "86401"):
            result = run_cli("play", self.song, "--out", "null", "--seconds", seconds)
            self.assertIn(f"must lie above 0 and up to 86400, not {seconds}".encode(),
                          result.stderr)


if __name__ == "__main__":
    main()
