#pragma once

#include "model/SongExtras.h"
#include "view/MarkSigns.h"

namespace lumora {

struct Song;

// Grace notes are printed as small digits to the upper left of their main note, this size of
// its digits, with their octave dots and accidentals as small.
inline constexpr double kGraceScale = 0.55;

// The grace notes before the note at col of a melody-type line: none when its grace flag or
// its entry is missing, or the entry holds notes the editor does not write (a damaged file).
const GraceNotes* graceNotesAt(const Song& song, int line, int col);

// The small slur from under the grace notes to their main note, from `from` to `to`, sagging
// below the line between them; for digits whose ink is `unit` tall.
SignShape graceSlur(PathPoint from, PathPoint to, double unit);

// The slash of short grace notes: a stroke rising to the right through the first small digit,
// whose ink spans left..right and top..bottom.
SignShape graceSlash(double left, double right, double top, double bottom, double unit);

}  // namespace lumora
