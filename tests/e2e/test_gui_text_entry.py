#!/usr/bin/env python3
"""茉莉花 typed as a user types it, on a virtual X server driven with xdotool: Ctrl+T opens the
jianpu entry bar, the melody is typed without spaces or bar lines, Return writes it, Ctrl+S
saves it. lumora-cli dump finds the same melody as `lumora-cli edit --text`. The keystrokes
are counted per note; the screen with the written song is kept as gui_text_entry.png in the
test's build folder."""

import os
import unittest

from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, UNTITLED_CAPTION, ProgramSession, grab, key,
                        programs_from_argv, save_untitled, screen, start_program, wait_for_change,
                        wait_for_surface, wait_for_window, xdotool)

LUMORA = ""

# 31 notes in 8 measures of 4/4; a full measure ends by itself, so no bar lines are typed.
MOLIHUA = "33561'1'65565-33561'1'65565-5553_5_66_5_5-"
NOTES = 31


def keystrokes(text):
    """Keys pressed for the text: one per character (a chord such as Shift+- for _ counts
    once), and how many of those need Shift on a US keyboard."""
    return len(text), sum(1 for c in text if c in "_~#|")


class TextEntrySession(ProgramSession):
    def melody(self, path):
        return self.dump(path)["lines"][1]["cells"]

    def test_molihua_typed_in_the_entry_bar(self):
        self.program = start_program([LUMORA, "--no-splash"], self.dir)
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        wait_for_surface()
        key("ctrl+t")
        xdotool("type", "--delay", "40", MOLIHUA)
        # The bar has moved the score down.
        left, top = wait_for_surface()

        def melody_row():
            return left, top + ROW, 60 * COLUMN, ROW

        before = grab(*melody_row())
        key("Return")
        wait_for_change(melody_row(), before, "茉莉花 written into the main melody")
        screen(os.path.join(ARTIFACT_DIR, "gui_text_entry.png"))
        saved = os.path.join(self.dir, "typed.MUS")
        save_untitled(window, saved)

        expected = os.path.join(self.dir, "expected.MUS")
        self.cli("new", "--time", "4/4", "-o", os.path.join(self.dir, "new.MUS"))
        self.cli("edit", os.path.join(self.dir, "new.MUS"), "-o", expected, "--text",
                 f"1:{MOLIHUA}")
        self.assertEqual(self.melody(saved), self.melody(expected))
        notes = [cell for cell in self.melody(saved) if 2 <= cell[1] & 0x1F <= 8]
        self.assertEqual(len(notes), NOTES)

        typed, shifted = keystrokes(MOLIHUA)
        pressed = typed + 2  # Ctrl+T and Return
        print(f"\n茉莉花: {pressed} keystrokes for {NOTES} notes, {pressed / NOTES:.2f} per note "
              f"({(pressed + shifted) / NOTES:.2f} counting Shift apart)")


if __name__ == "__main__":
    LUMORA, ProgramSession.cli_path = programs_from_argv()
    unittest.main()
