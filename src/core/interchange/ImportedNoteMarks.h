#pragma once

#include <vector>

#include "model/SongExtras.h"
#include "score/NoteMarks.h"

namespace lumora {

struct Song;

// An imported note as the song holds it: from onset to end in units from the
// song's start, with the marks, the slur on to the next note and the grace
// notes (spelled in the song's key) it came with.
struct PlacedNote {
    int onset = 0;
    int end = 0;
    NoteMarks marks;
    bool slurNext = false;
    GraceNotes graces{};
};

// Writes the marks of a melody line's notes (in onset order) on the notes
// laid out for them: the breath after a note on its last tied piece, every
// other mark and the grace notes on its first; a slur as the arc flag from the last piece to the
// next note. An arc between two notes of one degree and octave would be read
// as a tie, and one to a rest means nothing: such a slur is left out.
// Gives the number of slurs to the next note left out.
int writeImportedMarks(Song& song, int line, const std::vector<PlacedNote>& notes);

}  // namespace lumora
