#include "editing/ApplyTool.h"

#include "editing/EditContext.h"
#include "editing/LyricsLine.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

bool isErasable(std::uint8_t code) {
    return code == kCodeSharp || code == kCodeFlat || code == kCodeNatural ||
           (code >= kCodeInstrumentMark && code <= kCodeOctaveMark);
}

void applyToMelody(EditContext& ctx, const EditState& state, int line, int col) {
    Song& song = ctx.song;
    track& t = song.Tracks[static_cast<std::size_t>(line)];
    if (state.ToolState < 100) {
        auto note = static_cast<std::uint8_t>(state.ToolState);
        if (state.TripletMode != 0 && state.ToolState >= 1 && state.ToolState <= 8) {
            note |= kFlagTriplet;
        }
        t.writeYin(ctx, static_cast<std::int16_t>(col), note,
                   composeAttribute(state.TimeCode, state.OctaveShift));
    } else if (isColumn(col) && state.ToolState == kToolEraser) {
        Cell cell = song.ScoreGrid.cell(col, line);
        if (isErasable(cellCode(cell.note))) {
            song.ScoreGrid.setCell(col, line, Cell{});
        } else if (carriesNoteMarks(cell.note) && cell.marks != decltype(cell.marks){}) {
            // The eraser on a marked note takes its marks and grace notes and
            // leaves the note.
            cell.marks = {};
            song.ScoreGrid.setCell(col, line, cell);
            song.Extras.graces[static_cast<std::size_t>(line)].erase(col);
        } else {
            ctx.ui.showMessage(kCannotEraseMessage, kEditorTitle);
        }
    } else if (isColumn(col) && state.ToolState == kToolTie) {
        std::uint8_t& note = song.ScoreGrid.note(col, line);
        const std::uint8_t code = cellCode(note);
        if (code >= 2 && code <= 8) {
            note |= kFlagTie;
        }
    }
    ctx.ui.redraw();
}

// After a character is written, the column right of the cursor may be the
// spacing column that closes a beat, or a bar line. A note written there lands
// in the next beat, and laying the measure out again puts the spacing column
// before it, so that one column right of the cursor is that note itself and
// the next key overwrites it. The cursor passes them instead, to the next
// cell (past the closing bar of the last measure, where the next note adds a
// measure).
void stepOverSpacing(const Song& song, EditState& state, const ScrollPosition& scroll) {
    const int line = lineOfRow(state.CursorRow, scroll);
    if (!isLine(line)) {
        return;
    }
    const int end = song.SongHeader.EndColumn;
    int col = scroll.HScroll + state.CursorColumn;
    while (col < end && song.ScoreGrid.note(col, line) == 0) {
        ++col;
    }
    if (col < end && cellCode(song.ScoreGrid.note(col, line)) == kCodeBar) {
        ++col;
    }
    state.CursorColumn = static_cast<std::int16_t>(col - scroll.HScroll);
}

bool writesOnAMelodyLine(const Song& song, const EditState& state, const ScrollPosition& scroll) {
    const int line = lineOfRow(state.CursorRow, scroll);
    if (!isLine(line) || scroll.HScroll + state.CursorColumn > song.SongHeader.EndColumn) {
        return false;
    }
    const bool melody = state.CursorRow == kMainMelodyLine ||
                        song.Tracks[static_cast<std::size_t>(line)].shuxing == kKindMelody;
    return melody && state.ToolState > kToolNone && state.ToolState < 100;
}

}  // namespace

int lineOfRow(int row, const ScrollPosition& scroll) {
    return row <= 1 ? row : scroll.VScroll + row;
}

void ApplyTool(EditContext& ctx, EditState& state, const ScrollPosition& scroll) {
    Song& song = ctx.song;
    const int R = state.CursorRow;
    const int C = scroll.HScroll + state.CursorColumn;
    const int L = lineOfRow(R, scroll);
    const int end = song.SongHeader.EndColumn;
    if (C > end) {
        song.Tracks[kMainMelodyLine].writeYin(ctx, static_cast<std::int16_t>(C), 0, 0);
        return;
    }
    if (!isLine(L)) {
        return;
    }
    const std::string& kind = song.Tracks[static_cast<std::size_t>(L)].shuxing;
    const bool insideScore = C >= 0 && C < end - 1;
    if (kind == kKindMelody || R == kMainMelodyLine) {
        applyToMelody(ctx, state, L, C);
    }
    if (kind == kKindLyrics && insideScore) {
        if (auto box = openLyricBox(song, static_cast<std::int16_t>(L),
                                    static_cast<std::int16_t>(R), static_cast<std::int16_t>(C))) {
            ctx.ui.openLyricBox(*box);
        }
    }
    if (R == kChordLine && insideScore) {
        const Cell cell = song.ScoreGrid.cell(C, kChordLine);
        if (cell.note != 0 && cell.note != kCodeBar) {
            if (auto choice = ctx.ui.chooseChord(cell.note, cell.attr)) {
                song.ScoreGrid.setCell(C, kChordLine, Cell{choice->hexian, choice->JieZou});
                ctx.ui.redraw();
            }
        }
    }
    if (kind == kKindDrums && insideScore) {
        const Cell cell = song.ScoreGrid.cell(C, L);
        if (cell.note != 0 && cell.note != kCodeBar) {
            if (auto pattern = ctx.ui.chooseDrumPattern(cell.attr)) {
                song.ScoreGrid.attr(C, L) = *pattern;
                ctx.ui.redraw();
            }
        }
    }
}

void pressKey(EditContext& ctx, EditState& state, const ScrollPosition& scroll, EditKey key) {
    if (key == EditKey::Space || key == EditKey::Dot || key == EditKey::Dash) {
        // The dot and the dash keys write their character without values and
        // leave the tool as it was.
        EditState applied = state;
        if (key != EditKey::Space) {
            applied.ToolState = key == EditKey::Dot ? kCodeDot : kCodeDash;
            applied.TimeCode = 0;
            applied.OctaveShift = 0;
        }
        const bool writes = writesOnAMelodyLine(ctx.song, applied, scroll);
        ApplyTool(ctx, applied, scroll);
        ++state.CursorColumn;
        if (writes) {
            stepOverSpacing(ctx.song, state, scroll);
        }
    }
    applyKeyToState(state, key);
}

}  // namespace lumora
