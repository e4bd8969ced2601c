#!/usr/bin/env python3
"""Song structure through MusicXML, with MuseScore 3 as the judge of how a score plays.

Each score in structure/ holds one kind of mark: a simple repeat, a repeat played three times,
1./2. endings, 1.3./2. endings, D.C. al Fine, D.S. al Coda with To Coda, and a pickup of an
eighth and a quarter whose last measure is left short. Each is
- imported with lumora-cli import: the song's play order is the one the marks give, and the
  same when MuseScore has written the score out as MusicXML of its own;
- played: our MIDI export of the imported song sounds MuseScore's MIDI of the source note for
  note (onset in beats and key);
- exported with lumora-cli export-musicxml and played by MuseScore: its MIDI of our file
  sounds the same notes again.

The first note of each measure tells the measures apart (C4 D4 E4 ... for measures 1 2 3 ...),
so that a failure shows the order heard.

Needs Debian's python3 (for mido) and musescore3.
"""

import os
import shutil
from fractions import Fraction

import mido

from lumora_e2e import main, run_json
from score_writer import ScoreCase

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "structure")

# Each score's measures in the order they sound (0 is the pickup).
PLAY_ORDERS = {
    "repeat": [1, 2, 1, 2, 3],
    "repeat-times": [1, 2, 3, 2, 3, 2, 3, 4],
    "endings": [1, 2, 3, 1, 2, 4, 5],
    "endings-1-3": [1, 2, 1, 3, 1, 2, 4],
    "dc-al-fine": [1, 2, 3, 4, 1, 2],
    "ds-al-coda": [1, 2, 3, 4, 2, 3, 5, 6],
    "pickup": [0, 1, 2, 3],
}
# Every measure holds four notes but the pickup and the short last measure after it.
NOTES = {("pickup", 0): 2, ("pickup", 3): 3}


def note_ons(path, channel=None, track=None):
    """(beat, key) of every note on of one channel or one track, in quarter notes from the
    start of the file, so that files of different resolutions compare."""
    midi = mido.MidiFile(path)
    tracks = midi.tracks if track is None else [midi.tracks[track]]
    ons = []
    for t in tracks:
        ticks = 0
        for message in t:
            ticks += message.time
            if (message.type == "note_on" and message.velocity > 0
                    and (channel is None or message.channel == channel)):
                ons.append((Fraction(ticks, midi.ticks_per_beat), message.note))
    return sorted(ons)


class Structure(ScoreCase):
    def test_each_score_plays_as_musescore_plays_it(self):
        if shutil.which("mscore3") is None:
            self.skipTest("mscore3 is not installed (scripts/setup installs it)")
        for name, order in PLAY_ORDERS.items():
            with self.subTest(name):
                self.check_score(name, order)

    def check_score(self, name, order):
        source = os.path.join(FIXTURES, f"{name}.musicxml")
        song = self.path(f"{name}.MUS")
        self.run_ok("import", source, "-o", song)
        structure = run_json(self, "dump", song).get("structure")
        self.assertIsNotNone(structure, "the import kept no structure")
        self.assertEqual(structure["playOrder"], order)

        # MuseScore writes a tempo track, then the part: the melody is track 1; our
        # main melody plays on channel 1.
        theirs = self.path(f"{name}-musescore.mid")
        self.musescore(source, theirs)
        expected = note_ons(theirs, track=1)
        self.assertEqual(len(expected), sum(NOTES.get((name, m), 4) for m in order),
                         "MuseScore plays another order")

        ours = self.path(f"{name}.mid")
        self.run_ok("export-midi", song, ours)
        self.assertEqual(note_ons(ours, channel=1), expected, "our MIDI of the import")

        # MuseScore's own MusicXML of the score puts the marks its way; it reads the same.
        rewritten = self.path(f"{name}-musescore.musicxml")
        self.musescore(source, rewritten)
        again_song = self.path(f"{name}-musescore.MUS")
        self.run_ok("import", rewritten, "-o", again_song)
        self.assertEqual(run_json(self, "dump", again_song)["structure"]["playOrder"], order,
                         "MuseScore's MusicXML of the score")

        exported = self.path(f"{name}-ours.musicxml")
        again = self.path(f"{name}-ours.mid")
        self.run_ok("export-musicxml", song, exported)
        self.musescore(exported, again)
        self.assertEqual(note_ons(again, track=1), expected, "MuseScore's MIDI of our export")


if __name__ == "__main__":
    main()
