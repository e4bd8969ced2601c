#!/usr/bin/env python3
"""scripts/run, the README's first command, on a virtual X server: it starts the desktop
program itself, with the arguments given to it, and the window quits cleanly on Ctrl+X.

The script is run with LUMORA_BUILD_DIR set to the build folder ctest runs from, so it
starts that build's lumora as it is instead of building the default one: under
scripts/test that is the AddressSanitizer build, which is all that is built there."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import lumora_e2e
from lumora_gui import (UNTITLED_CAPTION, end_program, quit_program, session_environment,
                        wait_for_window, xdotool)

RUN_SCRIPT = ""
BUILD_DIR = ""


class RunScript(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lumora-run-")
        self.dir = self._dir.name
        self.song = os.path.join(self.dir, "song.MUS")
        result = lumora_e2e.run_cli("new", "-o", self.song)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def tearDown(self):
        self._dir.cleanup()

    def test_starts_lumora_with_its_arguments(self):
        cases = [
            ([], UNTITLED_CAPTION),
            ([self.song], "Lumora2004版---" + self.song),
        ]
        for arguments, caption in cases:
            with self.subTest(arguments=arguments):
                env = session_environment(self.dir)
                env["LUMORA_BUILD_DIR"] = BUILD_DIR
                log_path = os.path.join(self.dir, "run.log")
                with open(log_path, "wb") as log:
                    program = subprocess.Popen([RUN_SCRIPT, "--no-splash", *arguments],
                                               env=env, stdout=log, stderr=log)
                    try:
                        try:
                            window = wait_for_window(caption)
                        except AssertionError as missing:
                            with open(log_path, "rb") as printed:
                                self.fail(f"{missing}; scripts/run printed:\n"
                                          + printed.read().decode(errors="replace")[-3000:])
                        # The script hands over to the program (exec): the window is the
                        # process that was started, not a child of it.
                        owner = xdotool("getwindowpid", window).stdout.strip()
                        self.assertEqual(owner, str(program.pid))
                        self.assertEqual(quit_program(window, program), 0)
                    finally:
                        end_program(program)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(f"usage: {sys.argv[0]} PATH-TO-scripts/run BUILD-DIR PATH-TO-lumora-cli "
                 "[unittest options]")
    RUN_SCRIPT = sys.argv.pop(1)
    BUILD_DIR = sys.argv.pop(1)
    lumora_e2e.CLI = sys.argv.pop(1)
    for tool in ("xdotool",):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/setup installs it)")
    unittest.main()
