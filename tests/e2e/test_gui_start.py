#!/usr/bin/env python3
"""lumora on a real X server (Xvfb): the window appears with its caption, shows the
toolbars, the property grid and the score, and quits on Ctrl+X. The screen is kept as
gui_start.png in the test's build folder."""

import os
import shutil
import sys
import tempfile
import unittest

import xwd_image
from lumora_gui import (ARTIFACT_DIR, UNTITLED_CAPTION, end_program, quit_program, screen,
                        start_program, wait_for_surface, wait_for_window, window_name)

LUMORA = ""


class StartAndQuit(unittest.TestCase):
    def test_window_shows_the_score_and_quits(self):
        home = tempfile.TemporaryDirectory(prefix="lumora-gui-")
        self.addCleanup(home.cleanup)
        program = start_program([LUMORA, "--no-splash"], home.name)
        try:
            window = wait_for_window(UNTITLED_CAPTION, program=program)
            self.assertEqual(window_name(window), UNTITLED_CAPTION)
            wait_for_surface()  # the first paint

            width, height, rows = screen(os.path.join(ARTIFACT_DIR, "gui_start.png"))
            # Toolbars, grid lines, text and the white score: far more than a blank screen.
            self.assertGreater(xwd_image.distinct_colours(rows), 10)
            white = sum(row.count(b"\xff\xff\xff") for row in rows[height // 2::11])
            self.assertGreater(white, 0, "the score surface is not shown")

            self.assertEqual(quit_program(window, program), 0)
        finally:
            end_program(program)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-lumora [unittest options]")
    LUMORA = sys.argv.pop(1)
    for tool in ("xdotool", "xwd"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/setup installs it)")
    unittest.main()
