#pragma once

#include <string>
#include <vector>

#include "model/SongExtras.h"
#include "score/NoteMarks.h"

namespace lumora {

struct Song;
struct EditContext;

// Why a mark could not go on a cell; nothing is changed then.
enum class NoteMarkResult {
    Done,
    NoMelody,  // the line is no melody-type line
    NoNote,    // the cell holds no note (a rest, a bar, a dot or dash, nothing)
    NoRun,     // a slur's columns are not in order, or a rest stands between them
};

// What the command line says of a refusal at (line, col).
std::string noteMarkRefusal(NoteMarkResult result, int line, int col);

// Whether the cell at (line, col) can take a note's marks: Done, NoMelody or NoNote.
NoteMarkResult noteMarkPlace(const Song& song, int line, int col);
// The columns of the notes of a line from first to last, both included.
std::vector<int> noteColumns(const Song& song, int line, int first, int last);

// Puts a mark on the note at (line, col) or takes it off.
NoteMarkResult setNoteMark(EditContext& ctx, int line, int col, NoteMark mark, bool on);
// The note's dynamic (Dynamic::None takes it away) and its hairpin mark.
NoteMarkResult setNoteDynamic(EditContext& ctx, int line, int col, Dynamic dynamic);
NoteMarkResult setNoteHairpin(EditContext& ctx, int line, int col, Hairpin hairpin);
// Takes every mark, dynamic and hairpin off the note; its grace notes stay.
NoteMarkResult clearNoteMarks(EditContext& ctx, int line, int col);
// Slurs the notes from the one at first to the one at last: every note of
// the run but the last gets the arc flag. Two notes of one pitch side by side
// in the run are read as tied.
NoteMarkResult setSlur(EditContext& ctx, int line, int first, int last);
// Whether every note from the one at first up to the one at last (not
// itself) carries the arc flag, as setSlur leaves them.
bool isSlurred(const Song& song, int line, int first, int last);
// Takes the arc flag off those notes again; the note at last keeps its own.
NoteMarkResult clearSlur(EditContext& ctx, int line, int first, int last);
// Puts grace notes before the note, in place of any it had; grace notes
// without notes take them off.
NoteMarkResult setGraceNotes(EditContext& ctx, int line, int col, const GraceNotes& graces);

}  // namespace lumora
