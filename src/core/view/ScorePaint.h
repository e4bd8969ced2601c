#pragma once

#include <functional>

#include "model/CellGrid.h"
#include "view/Canvas.h"
#include "view/MarkSigns.h"
#include "view/Renderer.h"
#include "view/ViewLayout.h"

namespace lumora {

struct Song;
struct SongReading;
struct BarLook;

// One paint in progress, shared by MPaintAll and its playback twin.
struct ScorePaint {
    const Song& song;
    const ViewLayout& layout;
    const ViewPort& view;
    Canvas& canvas;
    const std::function<void()>& yieldEvents;
    bool yieldWithinRows;  // the twin yields only once per row
    // The song read as music when some measure has a mark to show; else the view draws
    // every bar line as the plain picture, as it always did.
    const SongReading* reading;

    void yieldForRow() const {
        if (yieldEvents) {
            yieldEvents();
        }
    }
    void yieldWithinRow() const {
        if (yieldWithinRows && yieldEvents) {
            yieldEvents();
        }
    }
};

// The cell at col of a line; the view reaches past the last column and ties
// are looked for left of the first, so columns outside the grid read as empty.
inline Cell viewCell(const CellGrid& grid, int col, int line) {
    return isColumn(col) ? grid.cell(col, line) : Cell{};
}

// The passes of a melody row: cells, ties and slurs, triplet groups, grace notes, the marks on
// notes.
void paintMelodyRow(const ScorePaint& paint, int row, int line);

// The marks of a melody row's notes in view: those over each note stacked clear of its octave
// dots, the breath mark after it, dynamics and hairpins under the row's lowest underline or dot.
void paintNoteMarks(const ScorePaint& paint, int row, int line);

// The grace notes of a melody row's notes in view: small digits to the upper left of their note
// with their octave dots and accidentals, a small slur to the note, a slash for short ones.
void paintGraceNotes(const ScorePaint& paint, int row, int line);

// The view draws its marks as it draws ties and underlines, in whole pixels: each stroke of the
// shape as short lines, `weight` pixels thick.
void paintShape(Canvas& canvas, const SignShape& shape, int weight);

// A dot filling the ellipse inscribed in the box from (left, y), `right - left` pixels wide
// and `height` high, row by row. A box one pixel high is a plain stroke.
void paintDot(Canvas& canvas, int left, int right, int y, int height);

// A bar line with a repeat sign or a style of its own, in place of the plain bar's picture.
void paintMarkedBar(const ScorePaint& paint, int row, int viewColumn, const BarLook& look);

// Over the main melody: the brackets of the endings with their numbers, the jumps, the
// passes of repeats and the Segno and Coda signs of the measures in view.
void paintMeasureMarks(const ScorePaint& paint);

// One line at view row `row`, drawn by its kind: the chord line (row 0 on the
// screen) only when its kind is exactly the chord kind, lines of empty kind not at all.
void paintLineRow(const ScorePaint& paint, int row, int line);

}  // namespace lumora
