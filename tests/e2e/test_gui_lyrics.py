#!/usr/bin/env python3
"""A verse of 茉莉花 typed in one go, on a virtual X server driven with xdotool: Ctrl+T and the
jianpu entry bar write the melody, line 2 becomes a lyrics line, the edit cursor goes onto it
at the first note, Ctrl+L opens 输入歌词, the verse is typed whole, Tab and Return confirm it
and Ctrl+S saves the song. lumora-cli dump finds every character under its note, as
`lumora-cli edit --lyrics-flow` puts the same verse on the same melody. The dialog and the
screen with the words are kept as gui_lyrics_dialog.png and gui_lyrics.png in the test's
build folder."""

import os
import unittest

from lumora_e2e import wait_until
from lumora_gui import (ARTIFACT_DIR, COLUMN, ROW, UNTITLED_CAPTION, WAIT, ProgramSession, click,
                        find_window, grab, key, programs_from_argv, save_untitled, screen,
                        start_program, wait_for_change, wait_for_surface, wait_for_window, xdotool)

LUMORA = ""

MOLIHUA = "33561'1'65565-33561'1'65565-5553_5_66_5_5-"
# 31 notes: each phrase's last word held over the notes left in it.
VERSE = "好一朵美丽的茉莉花__好一朵美丽的茉莉花__芬芳美丽满枝桠__"
LYRICS = 2
DIALOG = "输入歌词"


class LyricsSession(ProgramSession):
    def expected_song(self):
        """The melody, the lyrics line and the verse as lumora-cli writes them."""
        new = os.path.join(self.dir, "new.MUS")
        expected = os.path.join(self.dir, "expected.MUS")
        self.cli("new", "--time", "4/4", "-o", new)
        self.cli("edit", new, "-o", expected, "--text", f"1:{MOLIHUA}", "--kind",
                 f"{LYRICS}:歌词", "--lyrics-flow", f"{LYRICS}:1:{VERSE}")
        return self.dump(expected)

    def test_a_verse_typed_whole_lands_under_its_notes(self):
        expected = self.expected_song()
        sung = [c for c, note, _ in expected["lines"][1]["cells"] if 2 <= note & 0x1F <= 8]
        self.assertEqual(len(sung), 31)

        self.program = start_program([LUMORA, "--no-splash"], self.dir)
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        wait_for_surface()
        key("ctrl+t")
        xdotool("type", "--delay", "40", MOLIHUA)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        def view_rows(first, count=1):
            return left, top + ROW * first, 60 * COLUMN, ROW * count

        before = grab(*view_rows(1))
        key("Return")
        wait_for_change(view_rows(1), before, "茉莉花 written into the main melody")

        # The entry bar has moved the score down; it settles once the melody is written.
        left, top = wait_for_surface()
        # The kind cell of line 2 in the grid, then 歌词 from its list.
        click(left - 100, top + LYRICS * ROW + ROW * 3 // 4)
        key("Down", "Down", "Down")
        # Row 4 (a line of no kind) takes the cursor without opening a lyric box; Up twice
        # brings it onto the lyrics line at the first note.
        click(*cell(sung[0], 4))
        key("Up", "Up")
        key("ctrl+l")
        dialog = wait_for_window(DIALOG, program=self.program)
        xdotool("windowfocus", "--sync", dialog)
        # xdotool types a Chinese character by mapping a spare key to it for the moment; given
        # too little time, a loaded machine's program reads the next mapping and drops one.
        xdotool("type", "--delay", "200", VERSE)
        screen(os.path.join(ARTIFACT_DIR, "gui_lyrics_dialog.png"))

        before = grab(*view_rows(LYRICS))
        key("Tab", "Return")
        wait_until(lambda: find_window(DIALOG) is None, WAIT, "输入歌词 closed")
        wait_for_change(view_rows(LYRICS), before, "the verse on the lyrics row")
        screen(os.path.join(ARTIFACT_DIR, "gui_lyrics.png"))
        saved = os.path.join(self.dir, "verse.MUS")
        save_untitled(window, saved)

        song = self.dump(saved)
        self.assertEqual(song["lines"][1]["cells"], expected["lines"][1]["cells"])
        lyrics = song["lines"][LYRICS]
        self.assertEqual(lyrics["shuxing"], "歌词")
        words = [(w["column"], w["text"]) for w in lyrics.get("syllables", [])]
        # Every character under its own note: the held notes (the two after each 花 and 桠)
        # have none.
        held = {9, 10, 20, 21, 29, 30}
        under = [c for i, c in enumerate(sung) if i not in held]
        self.assertEqual(words, list(zip(under, VERSE.replace("_", ""))))
        self.assertEqual(lyrics["syllables"], expected["lines"][LYRICS]["syllables"])
        self.assertEqual(lyrics["geci"], expected["lines"][LYRICS]["geci"])


if __name__ == "__main__":
    LUMORA, ProgramSession.cli_path = programs_from_argv()
    unittest.main()
