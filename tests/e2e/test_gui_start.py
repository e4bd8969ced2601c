#!/usr/bin/env python3
"""lumora on a real X server (xvfb-run): the window appears with its caption, shows the
toolbars, the property grid and the score, and quits on Ctrl+X. The screen is kept as
gui_start.png in the test's build folder."""

import os
import shutil
import subprocess
import sys
import time
import unittest

import xwd_image

LUMORA = ""
ARTIFACT_DIR = os.getcwd()
CAPTION = "Lumora---无标题.MUS"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def wait_for_window(caption, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{caption}$")
        windows = found.stdout.split()
        if windows:
            return windows[0]
        time.sleep(0.2)
    return None


class StartAndQuit(unittest.TestCase):
    def test_window_shows_the_score_and_quits(self):
        program = subprocess.Popen([LUMORA, "--no-splash"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            window = wait_for_window(CAPTION)
            self.assertIsNotNone(window, "no window with the start-up caption")
            self.assertEqual(xdotool("getwindowname", window).stdout.strip(), CAPTION)
            time.sleep(1.0)  # the first paint

            dump = os.path.join(ARTIFACT_DIR, "gui_start.xwd")
            with open(dump, "wb") as f:
                subprocess.run(["xwd", "-root", "-silent"], stdout=f, check=True, timeout=30)
            width, height, rows = xwd_image.read_xwd(dump)
            xwd_image.write_png(os.path.join(ARTIFACT_DIR, "gui_start.png"), width, height, rows)
            os.remove(dump)
            # Toolbars, grid lines, text and the white score: far more than a blank screen.
            self.assertGreater(xwd_image.distinct_colours(rows), 10)
            white = sum(row.count(b"\xff\xff\xff") for row in rows[height // 2::11])
            self.assertGreater(white, 0, "the score surface is not shown")

            xdotool("windowfocus", "--sync", window)
            time.sleep(0.3)
            xdotool("key", "ctrl+x")
            self.assertEqual(program.wait(timeout=20), 0)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.stdout.close()
            program.stderr.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-lumora [unittest options]")
    LUMORA = sys.argv.pop(1)
    for tool in ("xdotool", "xwd"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/setup installs it)")
    unittest.main()
