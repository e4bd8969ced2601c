#pragma once

#include <span>
#include <vector>

#include "interchange/HeardNote.h"
#include "interchange/ImportedMusic.h"

namespace lumora {

// The chords the accompaniment plays, one where the harmony changes, sorted by onset; onsets on
// beats.
//
// Each beat (96 units, beat k from k * 96) weighs the pitch classes that
// sound in it: by how long and how loud they sound there, more for a note
// struck in it (or a little before it), and more for its lowest note, the
// bass. The weights are matched against the major, minor, seventh and minor
// seventh chord on every root, a bass on the root counting for the chord,
// and the best path of chords through the beats is chosen so that a chord
// holds unless the notes clearly ask for another: a change costs least on a
// downbeat, more at the half measure, most on any other beat. So a broken
// chord spread over a beat or a half measure is one chord, and a passing
// tone does not change it. The melody (may be empty) is a weak hint: its
// notes count for the triads they belong to and against none. No chord
// starts before the accompaniment's first note; beats where it is silent
// keep the chord in force, and a new chord starts where it sounds again.
// Roots are spelled for the key the notes are in (see chordRootFlat).
std::vector<ImportedChord> findChords(std::span<const HeardNote> accompaniment,
                                      std::span<const HeardNote> melody, int quartersPerMeasure);

// Whether a chord on this root (pitch class, 0 = C) is spelled with a flat
// in the key of this signature (fifths from C): as the scale spells it, and
// out of the scale as b2, b3, #4, b6, b7 above the tonic (bB, not #A, in C).
bool chordRootFlat(int root, int keyFifths);

}  // namespace lumora
