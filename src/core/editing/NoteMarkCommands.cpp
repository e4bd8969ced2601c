/*
 * Checks and changes the marks of single notes and the arc flags of slurs on melody-type lines.
 * Every command first checks its place with noteAt, or with slurRun for both ends of a slur, and
 * returns any refusal unchanged, so a refused command touches nothing. Changes to a single note go
 * through changeMarks, which reads the note's marks, applies the change, writes them back and
 * redraws. Slur commands set or clear the tie flag straight on the note bytes. Grace notes are
 * kept in song.Extras apart from the cell, whose graces flag must agree with them.
 */
#include "editing/NoteMarkCommands.h"

#include <algorithm>

#include "editing/EditContext.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"

namespace lumora {

namespace {

// The main melody line counts whatever its kind, and other lines need the Melody role. isLine is
// tested first so that Tracks is never indexed out of range.
bool melodyLine(const Song& song, int line) {
    return isLine(line) &&
           (line == kMainMelodyLine ||
            lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing) == LineRole::Melody);
}

NoteMarkResult noteAt(const Song& song, int line, int col) {
    if (!melodyLine(song, line)) {
        return NoteMarkResult::NoMelody;
    }
    // A column at or past EndColumn lies beyond the song's closing bar, so it is refused whatever
    // the grid holds there.
    if (!isColumn(col) || col >= song.SongHeader.EndColumn ||
        !carriesNoteMarks(song.ScoreGrid.note(col, line))) {
        return NoteMarkResult::NoNote;
    }
    return NoteMarkResult::Done;
}

template <typename Change>
NoteMarkResult changeMarks(EditContext& ctx, int line, int col, Change change) {
    const NoteMarkResult found = noteAt(ctx.song, line, col);
    if (found != NoteMarkResult::Done) {
        return found;
    }
    // The change works on a copy of the marks, and the grid is written only after noteAt has
    // accepted the place.
    NoteMarks marks = readNoteMarks(ctx.song.ScoreGrid, col, line);
    change(marks);
    writeNoteMarks(ctx.song.ScoreGrid, col, line, marks);
    ctx.ui.redraw();
    return NoteMarkResult::Done;
}

// Both ends notes, in order; bars, accidentals, dots and dashes may stand
// between, a rest breaks the run.
NoteMarkResult slurRun(const Song& song, int line, int first, int last) {
    for (const int col : {first, last}) {
        if (const NoteMarkResult found = noteAt(song, line, col); found != NoteMarkResult::Done) {
            return found;
        }
    }
    // This is tested after both ends, so notes in the wrong order, or a single note (first ==
    // last), give NoRun rather than NoNote.
    if (last <= first) {
        return NoteMarkResult::NoRun;
    }
    // The cell at last was already checked as a note, so only the columns before it are scanned
    // for a rest.
    for (int col = first; col < last; ++col) {
        if (cellCode(song.ScoreGrid.note(col, line)) == kCodeRest) {
            return NoteMarkResult::NoRun;
        }
    }
    return NoteMarkResult::Done;
}

}  // namespace

std::string noteMarkRefusal(NoteMarkResult result, int line, int col) {
    const std::string cell = "line " + std::to_string(line) + " column " + std::to_string(col);
    switch (result) {
        case NoteMarkResult::Done:
            return {};
        case NoteMarkResult::NoMelody:
            return "line " + std::to_string(line) + " is no melody line";
        case NoteMarkResult::NoNote:
            return cell + " holds no note";
        case NoteMarkResult::NoRun:
            return "the slur from " + cell + " does not run over notes alone";
    }
    return {};
}

NoteMarkResult noteMarkPlace(const Song& song, int line, int col) {
    return noteAt(song, line, col);
}

std::vector<int> noteColumns(const Song& song, int line, int first, int last) {
    std::vector<int> columns;
    if (!melodyLine(song, line)) {
        return columns;
    }
    // last is cut back to the column before EndColumn, and a negative first starts at 0. A first
    // past last gives an empty list.
    last = std::min(last, song.SongHeader.EndColumn - 1);
    for (int col = std::max(first, 0); col <= last; ++col) {
        if (carriesNoteMarks(song.ScoreGrid.note(col, line))) {
            columns.push_back(col);
        }
    }
    return columns;
}

NoteMarkResult setNoteMark(EditContext& ctx, int line, int col, NoteMark mark, bool on) {
    return changeMarks(ctx, line, col, [&](NoteMarks& m) { m.set(mark, on); });
}

NoteMarkResult setNoteDynamic(EditContext& ctx, int line, int col, Dynamic dynamic) {
    return changeMarks(ctx, line, col, [&](NoteMarks& m) { m.dynamic = dynamic; });
}

NoteMarkResult setNoteHairpin(EditContext& ctx, int line, int col, Hairpin hairpin) {
    return changeMarks(ctx, line, col, [&](NoteMarks& m) { m.hairpin = hairpin; });
}

NoteMarkResult clearNoteMarks(EditContext& ctx, int line, int col) {
    // Everything goes back to its default except the graces flag, which must keep matching the
    // grace notes stored in Extras.
    return changeMarks(ctx, line, col, [](NoteMarks& m) { m = NoteMarks{.graces = m.graces}; });
}

NoteMarkResult setGraceNotes(EditContext& ctx, int line, int col, const GraceNotes& graces) {
    // An empty set of notes means removal, so it skips the check. A set with notes that fails the
    // check is refused as NoNote before anything changes.
    const bool on = !graces.notes.empty();
    if (on && !validGraceNotes(graces)) {
        return NoteMarkResult::NoNote;
    }
    const NoteMarkResult result =
        changeMarks(ctx, line, col, [on](NoteMarks& m) { m.graces = on; });
    if (result != NoteMarkResult::Done) {
        return result;
    }
    // This is reached only after changeMarks accepted the place, so line is a valid index and the
    // flag and the stored notes change together.
    LineGraces& lineGraces = ctx.song.Extras.graces[static_cast<std::size_t>(line)];
    if (on) {
        lineGraces[col] = graces;
    } else {
        lineGraces.erase(col);
    }
    return result;
}

NoteMarkResult setSlur(EditContext& ctx, int line, int first, int last) {
    Song& song = ctx.song;
    if (const NoteMarkResult run = slurRun(song, line, first, last); run != NoteMarkResult::Done) {
        return run;
    }
    // Only cells that carry note marks get the flag, so bars, accidentals, dots and dashes are
    // left alone. The loop stops before last, so the closing note keeps its own flag.
    for (int col = first; col < last; ++col) {
        std::uint8_t& note = song.ScoreGrid.note(col, line);
        if (carriesNoteMarks(note)) {
            note |= kFlagTie;
        }
    }
    ctx.ui.redraw();
    return NoteMarkResult::Done;
}

bool isSlurred(const Song& song, int line, int first, int last) {
    if (slurRun(song, line, first, last) != NoteMarkResult::Done) {
        return false;
    }
    for (int col = first; col < last; ++col) {
        const std::uint8_t note = song.ScoreGrid.note(col, line);
        // One note in the run without the flag is enough to answer false. Cells that are not notes
        // are skipped.
        if (carriesNoteMarks(note) && (note & kFlagTie) == 0) {
            return false;
        }
    }
    return true;
}

NoteMarkResult clearSlur(EditContext& ctx, int line, int first, int last) {
    Song& song = ctx.song;
    if (const NoteMarkResult run = slurRun(song, line, first, last); run != NoteMarkResult::Done) {
        return run;
    }
    for (int col = first; col < last; ++col) {
        std::uint8_t& note = song.ScoreGrid.note(col, line);
        if (carriesNoteMarks(note)) {
            note = static_cast<std::uint8_t>(note & ~kFlagTie);
        }
    }
    ctx.ui.redraw();
    return NoteMarkResult::Done;
}

}  // namespace lumora
