#pragma once

#include <vector>

#include "score/NoteMarks.h"

namespace lumora {

struct Song;

// How far back from the first column shown a drawing looks for a slur or hairpin that reaches
// into it: far more than any phrase, and a bound on the walk through a song without marks.
inline constexpr int kSpanLookBehind = 512;

// The column of the note or rest before col on the line, or -1 (within kSpanLookBehind).
int previousNoteOrRest(const Song& song, int line, int col);

// Whether the arc flag of the note at `from` slurs to the note at `to`: both are notes (not
// rests) and they differ in degree or octave. An arc between notes of one pitch is a tie.
bool slursTo(const Song& song, int line, int from, int to);

// The arc that leaves the note at col, when it has the arc flag and something follows it: a
// tie or an arc to a rest reaches the next note or rest; a slur reaches the last note of its
// run of slurring arcs. A slurring arc from a note slurred into from the one before belongs to
// that run's arc: -1, as for a note without the flag.
int arcEnd(const Song& song, int line, int col);

// The first note of the slur run that slurs into col, or -1 when the note before col does not
// slur into it.
int slurRunStart(const Song& song, int line, int col);

// Whether an arc touches the note at col: it has the arc flag or the note before slurs or ties
// into it. Marks over such a note stand above the arc.
bool underArc(const Song& song, int line, int col);

// A crescendo or diminuendo hairpin from the note at start to the note at end. It closes at the
// left of its end note when that note has a dynamic or starts another hairpin, and at the
// note's right when the note only ends it (`throughEnd`). One with nothing after it on its line
// runs to the last note.
struct HairpinSpan {
    int start = 0;
    int end = 0;
    Hairpin kind = Hairpin::Crescendo;
    bool throughEnd = false;
};

// The hairpins of a line that reach into columns first..last.
std::vector<HairpinSpan> hairpinsIn(const Song& song, int line, int first, int last);

// The marks of the note at col, or none for a rest, a bar or any other cell.
NoteMarks marksAt(const Song& song, int line, int col);

}  // namespace lumora
