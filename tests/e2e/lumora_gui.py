"""Helpers of the sessions with the desktop program on a virtual X server: xdotool, screen
dumps, the score surface on the screen, and waiting for what the screen shows.

A session never sleeps for a guessed time. X delivers the keys and clicks it sends in order,
and lumora handles each one to the end before the next, so a step that only changes the
program's state needs no wait; where the next step depends on something the program does
on its own time (a window mapped, a picture painted, a dialog opened, a file written), the
session waits until it can see it.
"""

import json
import os
import re
import shutil
import sys
import subprocess
import tempfile
import unittest
import time

import xwd_image
from lumora_e2e import wait_until

COLUMN = 12  # pixels of one score column with the score font
ROW = 70  # pixels of one view row (LineHeight, 1050 twips)
UNTITLED_CAPTION = "Lumora---无标题.MUS"

# Where a session keeps the screens it takes for a look: the test's build folder, which ctest
# names in LUMORA_ARTIFACT_DIR; run by hand, the repository's build/e2e-artifacts, never the
# folder the session happens to be started from.
ARTIFACT_DIR = os.environ.get("LUMORA_ARTIFACT_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "e2e-artifacts")
os.makedirs(ARTIFACT_DIR, exist_ok=True)

# A window appears, is painted, a dialog opens: on a loaded machine under AddressSanitizer
# that can take many seconds.
WAIT = 60


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def find_window(caption):
    found = xdotool("search", "--onlyvisible", "--name", f"^{re.escape(caption)}$")
    windows = found.stdout.split()
    return windows[0] if windows else None


def wait_for_window(caption, timeout=WAIT, program=None):
    """The window once it is shown. With the program that is to show it, a program that
    ends first fails the wait at once, and a failed wait tells what the program printed."""
    def found():
        window = find_window(caption)
        if window is None and program is not None and program.poll() is not None:
            raise AssertionError(f"the program ended with status {program.returncode} before "
                                 f"showing a window titled {caption!r}\n{program_output(program)}")
        return window

    try:
        return wait_until(found, timeout, f"a window titled {caption!r}")
    except AssertionError as failure:
        if program is None or program.poll() is not None:
            raise
        raise AssertionError(f"{failure}\n{program_output(program)}") from None


def window_name(window):
    return xdotool("getwindowname", window).stdout.strip()


def wait_for_caption(window, caption, timeout=WAIT):
    wait_until(lambda: window_name(window) == caption, timeout,
               f"the caption {caption!r} (it is {window_name(window)!r})")


def screen(path_png=None):
    """The whole screen as (width, height, rows of RGB bytes)."""
    with tempfile.NamedTemporaryFile(suffix=".xwd") as dump:
        subprocess.run(["xwd", "-root", "-silent"], stdout=dump, check=True, timeout=30)
        dump.flush()
        width, height, rows = xwd_image.read_xwd(dump.name)
    if path_png:
        xwd_image.write_png(path_png, width, height, rows)
    return width, height, rows


def find_surface(width, height, rows):
    """The top-left corner of the score surface, found from the opening bar line of the
    main melody: the leftmost tall black stroke. Its picture starts 93 pixels below the
    surface's top (row 1, the top margin and half a digit) and 5 pixels right of its left.
    None while the score is not painted yet."""
    def dark(x, y):
        r, g, b = rows[y][3 * x:3 * x + 3]
        return r + g + b < 240

    def white_beside(x, top):
        # A window still being painted may show dark areas of any shape; the score is
        # mostly white to the right of its opening bar, whatever notes stand there.
        samples = [sum(rows[y][3 * xx:3 * xx + 3]) >= 700
                   for y in range(top, top + 40, 8) for xx in range(x + 30, x + 200, 10)
                   if xx < width]
        return bool(samples) and sum(samples) >= 0.6 * len(samples)

    for x in range(width // 2):
        run = 0
        for y in range(60, height - 40):
            run = run + 1 if dark(x, y) else 0
            if run >= 40:
                if not white_beside(x, y - run + 1):
                    break
                return x - 5, y - run + 1 - 93
    return None


def wait_for_surface(timeout=WAIT):
    """The surface's corner once the score is painted: found at the same place on two
    screens in a row, so that a window caught in the middle of its first paint is not
    taken for it."""
    last = [None]

    def settled():
        found = find_surface(*screen())
        same = found is not None and found == last[0]
        last[0] = found
        return found if same else None

    return wait_until(settled, timeout, "the painted score surface", interval=0.3)


def region(rows, left, top, width, height):
    """Gray levels of a box of the screen, one list per pixel row."""
    return [[sum(rows[y][3 * x:3 * x + 3]) // 3 for x in range(left, left + width)]
            for y in range(top, top + height)]


def grab(left, top, width, height):
    return region(screen()[2], left, top, width, height)


def difference(a, b):
    """How many pixels of two equal boxes differ by more than a quarter of the gray scale."""
    return sum(1 for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b) if abs(p - q) > 64)


def wait_for_change(box, before, what, timeout=WAIT):
    """Waits until the box (left, top, width, height) of the screen no longer shows `before`."""
    wait_until(lambda: difference(grab(*box), before) > 0, timeout, what)


def wait_for_file_change(path, old_bytes, timeout=WAIT):
    def changed():
        try:
            with open(path, "rb") as f:
                return f.read() != old_bytes
        except FileNotFoundError:
            return False
    wait_until(changed, timeout, f"{path} to be written")


def key(*names, delay_ms=60):
    """Keys pressed one after the other, as a user types them."""
    xdotool("key", "--delay", str(delay_ms), *names)


def click(x, y):
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "1")


def session_environment(home):
    """A program of the test's own: a home with nothing kept but the zoom level 100 %, no
    sound, and the Windows style, which walks the menu bar with Alt and the arrow keys.
    The sessions measure the score in the pixels of 100 %; a first run would choose a
    larger level for the virtual screen."""
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "Lumora"), exist_ok=True)
    settings = os.path.join(config, "Lumora", "Lumora.conf")
    if not os.path.exists(settings):
        with open(settings, "w", encoding="utf-8") as f:
            f.write("[view]\nzoom=100\n")
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": config, "LUMORA_MIDI_OUT": "null",
                "QT_STYLE_OVERRIDE": "windows"})
    return env


def programs_from_argv():
    """The two paths a session takes first on its command line (lumora, lumora-cli), taken
    off sys.argv so that the rest goes to unittest; the tools the sessions drive must be there."""
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-lumora PATH-TO-lumora-cli [unittest options]")
    lumora = sys.argv.pop(1)
    cli = sys.argv.pop(1)
    for tool in ("xdotool", "xwd"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/setup installs it)")
    return lumora, cli


def start_program(args, home, extra_environment=None):
    """The program on the virtual screen with session_environment(home) and the extra
    variables. What it prints goes to a file in the home (a pipe nobody reads could fill and
    stop it), kept for a failing test. A program the X server turns away at once (seen now and
    then on a loaded machine, with a server that takes other clients) is started again."""
    env = session_environment(home)
    env.update(extra_environment or {})
    # The program gives up at once when the X server does not take it; wait until it does.
    wait_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                      env=env, check=False).returncode == 0,
               WAIT, "the X server to take a client")
    for attempt in range(3):
        output = open(os.path.join(home, f"lumora-output-{len(os.listdir(home))}.txt"), "wb")
        program = subprocess.Popen(args, env=env, stdout=output, stderr=subprocess.STDOUT)
        program.output_file = output
        if attempt == 2 or not turned_away(program):
            return program
        print(f"the X server turned the program away; starting it again\n"
              f"{program_output(program)}", file=sys.stderr)
        end_program(program)
    return program


def turned_away(program, seconds=3.0):
    """Whether the program ended within its first seconds because it could not reach the X
    server; a program still running, or ended for another reason, was not."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if program.poll() is not None:
            return "could not connect to display" in program_output(program)
        time.sleep(0.1)
    return False


def program_output(program, tail=4000):
    """The last characters the program printed so far."""
    output = getattr(program, "output_file", None)
    if output is None:
        return ""
    output.flush()
    with open(output.name, "rb") as printed:
        text = printed.read().decode(errors="replace")
    return f"what it printed:\n{text[-tail:]}" if text else "it printed nothing"


def end_program(program):
    """Kills the program if the test left it running, and closes its output file."""
    if program.poll() is None:
        program.kill()
        program.wait()
    output = getattr(program, "output_file", None)
    if output is not None:
        output.close()


def quit_program(window, program):
    """退出 by its shortcut, Ctrl+X, on the window; returns the program's exit status."""
    xdotool("windowfocus", "--sync", window)
    key("ctrl+x")
    return program.wait(timeout=WAIT)


SAVE_DIALOG = "将歌曲存为..."


def save_untitled(window, path):
    """Ctrl+S on an untitled song: the save dialog is given path, and the caption is seen to
    name the file once the song is written."""
    xdotool("windowfocus", "--sync", window)
    key("ctrl+s")
    dialog = wait_for_window(SAVE_DIALOG)
    xdotool("windowfocus", "--sync", dialog)
    xdotool("type", "--delay", "30", path)
    key("Return")
    wait_for_caption(window, "Lumora---" + path)


class ProgramSession(unittest.TestCase):
    """A session of the desktop program in a home of its own, ended and removed after the
    test, with lumora-cli (cli_path, set by the script from its command line) at hand."""

    cli_path = ""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.dir = self._dir.name
        self.program = None

    def tearDown(self):
        if self.program is not None:
            end_program(self.program)
        self._dir.cleanup()

    def cli(self, *args):
        """lumora-cli's output; the command must succeed."""
        result = subprocess.run([self.cli_path, *args], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result.stdout

    def dump(self, path):
        return json.loads(self.cli("dump", path).decode("utf-8"))

