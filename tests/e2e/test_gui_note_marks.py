#!/usr/bin/env python3
"""Marks on notes written in the window on a virtual X server, driven with xdotool: a measure
added with a click past the end, four quarter notes typed into it, a fermata put on the second
with its shortcut (Ctrl+Shift+F), a staccato on the fourth from the 记号 menu and a short grace
note typed before the first into the 倚音 box (Ctrl+Shift+G), saved with Ctrl+S and read back
with lumora-cli dump. Then the saved song is opened again with the
embedded synthesiser writing what it plays to a file, played (F5), and the fermata is heard:
the second note's onset is followed by the third about twice as late as the second followed
the first."""

import array
import os
import shutil
import time
import unittest
import wave

from lumora_e2e import wait_until
from lumora_gui import (ARTIFACT_DIR, UNTITLED_CAPTION, WAIT, COLUMN, ROW, ProgramSession, click, end_program, grab, key,
                        find_window, programs_from_argv, quit_program, save_untitled, start_program,
                        wait_for_change, wait_for_surface, wait_for_window, xdotool)

LUMORA = ""
# The 记号 menu's entries counted down from its top (separators are passed over): the
# structure marks, 弱起小节..., then the marks on notes.
STACCATO = 23
SOUNDFONTS = ("FluidR3_GM.sf2", "TimGM6mb.sf2", "default-GM.sf2")


def onsets(path):
    """The times in seconds where the recorded sound starts a note: 10 ms windows whose
    loudness is over 1.6 times that of the 50 ms before, and over a fifth of the loudest;
    a start within 200 ms of the one before belongs to it."""
    with wave.open(path, "rb") as sound:
        rate, channels, width = sound.getframerate(), sound.getnchannels(), sound.getsampwidth()
        frames = sound.readframes(sound.getnframes())
    assert width == 2, f"16-bit samples expected, not {width * 8}-bit"
    samples = array.array("h", frames)
    step = rate // 100 * channels
    level = [0.0] * 5 + [sum(abs(s) for s in samples[i:i + step]) / step
                         for i in range(0, len(samples) - step, step)]
    loud = max(level)
    found = []
    for i in range(5, len(level)):
        if level[i] > 0.2 * loud and level[i] > 1.6 * sum(level[i - 5:i]) / 5:
            if not found or i - found[-1] > 20:
                found.append(i)
    return [(i - 5) / 100 for i in found]


class NoteMarksSession(ProgramSession):
    def mark(self, downs):
        """The entry `downs` places down the 记号 menu (after 文件 and 编辑), by the keys."""
        def windows():
            return xdotool("search", "--onlyvisible", "--pid",
                           str(self.program.pid)).stdout.split()
        before = set(windows())

        def popup():
            new = [w for w in windows() if w not in before]
            return new[0] if new else None

        opened = None
        for _ in range(3):
            key("alt")
            key("Right", "Right", "Down")
            try:
                opened = wait_until(popup, WAIT // 4, "the 记号 menu")
                break
            except AssertionError:
                key("Escape", "Escape")
        self.assertIsNotNone(opened, "the 记号 menu did not open")
        key(*(["Down"] * (downs - 1)), "Return")
        wait_until(lambda: opened not in windows(), WAIT, "the 记号 menu closed")

    def test_fermata_by_shortcut_is_saved_and_heard(self):
        self.program = start_program([LUMORA, "--no-splash"], self.dir)
        window = wait_for_window(UNTITLED_CAPTION, program=self.program)
        xdotool("windowfocus", "--sync", window)
        left, top = wait_for_surface()

        def cell(column, row):
            return left + COLUMN * column + COLUMN // 2, top + ROW * row + ROW // 2

        melody = (left, top + ROW, 40 * COLUMN, ROW)
        before = grab(*melody)
        key("0")
        click(*cell(30, 1))
        wait_for_change(melody, before, "a measure added by a click past the end")
        before = grab(*melody)
        key("Escape")
        click(*cell(1, 1))
        key("1", "space", "2", "space", "3", "space", "5", "space")
        wait_for_change(melody, before, "the notes typed")

        # With no tool a click on a note only places the edit cursor there.
        key("Escape")
        click(*cell(3, 1))
        key("ctrl+shift+f")
        click(*cell(7, 1))
        self.mark(STACCATO)
        click(*cell(1, 1))
        key("ctrl+shift+g")
        box = wait_for_window("倚音", program=self.program)
        xdotool("windowfocus", "--sync", box)
        xdotool("type", "--delay", "30", "/6")
        key("Return")
        wait_until(lambda: find_window("倚音") is None, WAIT, "the 倚音 box closed")

        saved = os.path.join(self.dir, "fermata.MUS")
        save_untitled(window, saved)
        line = self.dump(saved)["lines"][1]
        notes = [(c[0], c[1]) for c in line["cells"] if 2 <= c[1] <= 8]
        self.assertEqual(notes, [(1, 2), (3, 3), (5, 4), (7, 6)], "the four typed quarters")
        self.assertEqual(line["noteMarks"], [{"column": 3, "marks": ["fermata"]},
                                             {"column": 7, "marks": ["staccato"]}])
        self.assertEqual(line["graceNotes"], [{"column": 1, "notes": "/6"}])
        self.assertEqual(quit_program(window, self.program), 0)
        end_program(self.program)

        if not any(os.path.isfile(f"/usr/share/sounds/sf2/{name}") for name in SOUNDFONTS):
            self.skipTest("no General MIDI SoundFont installed to hear the fermata")
        played = os.path.join(self.dir, "played.wav")
        self.program = start_program([LUMORA, "--no-splash", saved], self.dir, {
            "LUMORA_MIDI_OUT": "fluidsynth", "LUMORA_AUDIO_DRIVER": "file",
            "LUMORA_AUDIO_FILE": played})
        window = wait_for_window("Lumora2004版---" + saved, program=self.program)
        xdotool("windowfocus", "--sync", window)
        wait_for_surface()
        key("F5")  # 播放
        # The synthesiser writes its file from the first sound on. Four quarters and the
        # fermata's hold take under three seconds at the new song's tempo; six seconds of
        # stereo 16-bit frames are waited for at the 96 kHz the synthesiser runs at.
        wait_until(lambda: os.path.isfile(played) and os.path.getsize(played) > 6 * 96000 * 4,
                   4 * WAIT, "six seconds of sound written after 播放")
        self.assertEqual(quit_program(window, self.program), 0)

        shutil.copy(played, os.path.join(ARTIFACT_DIR, "gui_note_marks_played.wav"))
        heard = onsets(played)
        self.assertEqual(len(heard), 4, f"four notes heard, at {heard}")
        first, held, third = (b - a for a, b in zip(heard, heard[1:]))
        self.assertTrue(1.6 < held / first < 2.4,
                        f"the fermata's note lasts about twice a quarter: onsets at {heard}")
        self.assertTrue(0.8 < third / first < 1.25,
                        f"after the fermata the song goes on at its tempo: onsets at {heard}")


if __name__ == "__main__":
    LUMORA, ProgramSession.cli_path = programs_from_argv()
    unittest.main()
