#!/usr/bin/env python3
"""Marks on notes through MusicXML. marks/every-mark.musicxml holds every mark a song's note can
carry: slurs (one over a bar line and a tie), fermata, breath mark, staccato, accent, tenuto,
trill, the dynamics pp to ff and sf, crescendo and diminuendo wedges, "dim." words with their
dashes, and two grace notes (one slashed). It is imported and exported again: every mark and
grace note comes back on the same note. MuseScore 3 (mscore3, headless; skipped without it) reads our export and writes the same
marks out again, and our import of MuseScore's own MusicXML of the score keeps every mark.

Marks are compared note by note (notes counted without grace notes, rests and the tied-on end
of a note): a dynamic or wedge stands on the first note struck at or after its direction."""

import os
import shutil
import xml.etree.ElementTree as ET

from lumora_e2e import main, run_cli
from score_writer import ScoreCase

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "marks", "every-mark.musicxml")

ARTICULATIONS = {"staccato": "staccato", "accent": "accent", "tenuto": "tenuto",
                 "breath-mark": "breath"}
HAIRPIN_WORDS = {"cresc.": "cresc", "dim.": "dim"}


def marks_of(path):
    """For each struck note of the first part: (step+octave, sorted marks, slurred on to the
    next note)."""
    part = ET.parse(path).getroot().find("part")
    notes = []
    pending = []  # what directions put on the next struck note
    open_slurs = set()
    for measure in part.findall("measure"):
        for element in measure:
            if element.tag == "direction":
                for kind in element.iter():
                    if kind.tag == "dynamics":
                        pending += [child.tag for child in kind]
                    elif kind.tag == "wedge" and kind.get("type") != "continue":
                        pending.append({"crescendo": "cresc", "diminuendo": "dim"}.get(
                            kind.get("type"), "end"))
                    elif kind.tag == "words" and (kind.text or "").strip() in HAIRPIN_WORDS:
                        pending.append(HAIRPIN_WORDS[kind.text.strip()])
                    elif kind.tag == "dashes" and kind.get("type") == "stop":
                        pending.append("end")
                continue
            if (element.tag != "note" or element.find("grace") is not None
                    or element.find("chord") is not None or element.find("rest") is not None):
                continue
            tied_on = any(t.get("type") == "stop" for t in element.findall("tie"))
            found = set()
            starts, stops = [], []
            for n in element.iter():
                if n.tag in ARTICULATIONS:
                    found.add(ARTICULATIONS[n.tag])
                elif n.tag in ("fermata", "trill-mark"):
                    found.add(n.tag.split("-")[0])
                elif n.tag == "slur":
                    (starts if n.get("type") == "start" else stops).append(n.get("number", "1"))
            if not tied_on:
                if notes:
                    notes[-1]["slurred"] = bool(open_slurs)
                pitch = element.find("pitch")
                notes.append({"pitch": pitch.findtext("step") + pitch.findtext("octave"),
                              "marks": set(), "hairpin": None, "slurred": False})
                for mark in pending:
                    if mark in ("cresc", "dim") or (mark == "end" and not notes[-1]["hairpin"]):
                        notes[-1]["hairpin"] = mark
                    elif mark != "end":
                        notes[-1]["marks"].add(mark)
                pending = []
            notes[-1]["marks"] |= found
            for number in stops:
                open_slurs.discard(number)
            open_slurs.update(starts)
    return [(n["pitch"], sorted(n["marks"] | ({n["hairpin"]} if n["hairpin"] else set())),
             n["slurred"]) for n in notes]


def graces_of(path):
    """For each struck note of the first part with grace notes before it: (its number among the
    struck notes, the grace notes' pitches as step, alter and octave, slashed)."""
    part = ET.parse(path).getroot().find("part")
    found = []
    waiting, slashed = [], False
    struck = 0
    for note in part.iter("note"):
        grace = note.find("grace")
        pitch = note.find("pitch")
        if grace is not None:
            if note.find("chord") is None and pitch is not None:
                waiting.append(pitch.findtext("step") + pitch.findtext("alter", "0") +
                               pitch.findtext("octave"))
                slashed = slashed or grace.get("slash") == "yes"
            continue
        if (note.find("chord") is not None or pitch is None
                or any(t.get("type") == "stop" for t in note.findall("tie"))):
            continue
        if waiting:
            found.append((struck, waiting, slashed))
            waiting, slashed = [], False
        struck += 1
    return found


class MarksMusicXml(ScoreCase):
    def imported(self, source, name):
        target = self.path(name)
        result = run_cli("import", source, "-o", target)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return target, result.stderr.decode()

    def exported(self):
        song, warnings = self.imported(FIXTURE, "song.MUS")
        self.assertEqual(warnings, "")
        ours = self.path("ours.musicxml")
        self.run_ok("export-musicxml", song, ours)
        return ours

    def test_every_mark_comes_back_from_our_export(self):
        source = marks_of(FIXTURE)
        # The fixture holds what it claims: every mark, a slur over the bar line.
        every = {m for _, marks, _ in source for m in marks}
        self.assertEqual(every, {"pp", "p", "mp", "mf", "f", "ff", "sf", "cresc", "dim", "end",
                                 "fermata", "breath", "staccato", "accent", "tenuto", "trill"})
        self.assertEqual(sum(slurred for _, _, slurred in source), 5)
        ours = self.exported()
        self.assertEqual(marks_of(ours), source)
        self.assertEqual(graces_of(FIXTURE), [(9, ["F05"], True), (13, ["B04"], False)])
        self.assertEqual(graces_of(ours), graces_of(FIXTURE))

    def test_musescore_reads_the_same_marks(self):
        if shutil.which("mscore3") is None:
            self.skipTest("mscore3 is not installed (scripts/setup installs it)")
        ours = self.exported()
        theirs = self.path("musescore.musicxml")
        self.musescore(ours, theirs)
        self.assertEqual(marks_of(theirs), marks_of(ours))
        self.assertEqual(graces_of(theirs), graces_of(FIXTURE))

        # MuseScore writes the marks its own way (placements, default positions, its own
        # slur numbers); our import of its MusicXML of the score keeps them all the same.
        rewritten = self.path("musescore-source.musicxml")
        self.musescore(FIXTURE, rewritten)
        song, _ = self.imported(rewritten, "musescore.MUS")
        again = self.path("again.musicxml")
        self.run_ok("export-musicxml", song, again)
        self.assertEqual(marks_of(again), marks_of(FIXTURE))
        self.assertEqual(graces_of(again), graces_of(FIXTURE))


if __name__ == "__main__":
    main()
