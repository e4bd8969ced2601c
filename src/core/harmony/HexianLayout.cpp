#include "harmony/HexianLayout.h"

#include <algorithm>

#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "score/MeasureMarks.h"

namespace lumora {

namespace {

int nextBar(const CellGrid& grid, int col, int last) {
    for (int c = col + 1; c <= last; ++c) {
        if (grid.note(c, kChordLine) == kCodeBar) {
            return c;
        }
    }
    return -1;
}

// The time code of a rest of `units` (96, 48, 24 or 12).
std::uint8_t restCodeFor(int units) {
    std::uint8_t code = 0;
    for (int t = 96; t > units && code < 3; t /= 2) {
        ++code;
    }
    return code;
}

}  // namespace

void copyHexianLayout(Song& song, int line) {
    if (!isLine(line)) {
        return;
    }
    CellGrid& grid = song.ScoreGrid;
    const int last = std::min<int>(song.SongHeader.EndColumn, kLastColumn);
    int measureLeft = -1;  // units the short measure still has; -1 in a whole measure
    for (int col = 0; col <= last; ++col) {
        const Cell chord = grid.cell(col, kChordLine);
        if (chord.note == kCodeBar) {
            measureLeft = -1;
            if (const int next = nextBar(grid, col, last); next > 0) {
                const int length = readMeasureMarks(grid, next).length;
                measureLeft = length > 0 ? length : -1;
            }
        }
        const bool beat = chord.note > kLastNonChordValue || chord.attr != 0;
        // Only the base bytes are the chord line's layout; the marks stay the line's own.
        Cell copy = beat ? Cell{kCodeRest, 0} : Cell{chord.note, chord.attr};
        if (!chord.empty() && chord.note != kCodeBar && measureLeft >= 0) {
            // The last beat of a pickup lasts only what the measure has left.
            copy.attr = restCodeFor(std::min(measureLeft, 96));
            measureLeft -= 96;
        }
        copy.marks = grid.cell(col, line).marks;
        grid.setCell(col, line, copy);
    }
}

}  // namespace lumora
