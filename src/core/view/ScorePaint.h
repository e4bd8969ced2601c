#pragma once

#include <functional>

#include "model/CellGrid.h"
#include "view/Canvas.h"
#include "view/Renderer.h"
#include "view/ViewLayout.h"

namespace lumora {

struct Song;

// One paint in progress, shared by MPaintAll and its playback twin.
struct ScorePaint {
    const Song& song;
    const ViewLayout& layout;
    const ViewPort& view;
    Canvas& canvas;
    const std::function<void()>& yieldEvents;
    bool yieldWithinRows;  // the twin yields only once per row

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

// The three passes of a melody row: cells, ties, triplet groups.
void paintMelodyRow(const ScorePaint& paint, int row, int line);

// One line at view row `row`, drawn by its kind: the chord line (row 0 on the
// screen) only when its kind is exactly the chord kind, lines of empty kind not at all.
void paintLineRow(const ScorePaint& paint, int row, int line);

}  // namespace lumora
