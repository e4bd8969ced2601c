#pragma once

#include <cstdint>

#include "model/CellGrid.h"

namespace lumora {

// 96 halved n times, each halving rounded half to even: 96 48 24 12 6 3 2 1 0.
std::int16_t halvedTime(int value, int times);
// Two thirds of a time, rounded to the nearest unit.
std::int16_t tripletTime(int value);

// Time of the cell at col by the melody rule, reading cells through cellAt(col),
// so that a measure can be timed before it is written into the grid.
template <typename CellAt>
int melodyCellTime(const CellAt& cellAt, int col) {
    const Cell cell = cellAt(col);
    const std::uint8_t code = cellCode(cell.note);
    int time = 0;
    if (code >= 1 && code <= 8) {
        time = halvedTime(96, cell.attr & 0x0F);
    } else if (code == kCodeDash) {
        time = 96;
    } else if (code == kCodeDot) {
        // Half of the nearest timed cell to the left; a dot after a dot is half that dot.
        for (int c = col - 1; c >= 0; --c) {
            const int before = melodyCellTime(cellAt, c);
            if (before != 0) {
                time = halvedTime(before, 1);
                break;
            }
        }
    }
    if ((cell.note & kFlagTriplet) != 0) {
        time = tripletTime(time);
    }
    return time;
}

// Time of a cell of a chord or drum line: one beat, or nothing for a bar line.
inline int beatCellTime(Cell cell) {
    return cell.note == kCodeBar ? 0 : 96;
}

// Time of a cell by the rule of its line's kind.
template <typename CellAt>
int cellTime(bool beatRule, const CellAt& cellAt, int col) {
    return beatRule ? beatCellTime(cellAt(col)) : melodyCellTime(cellAt, col);
}

}  // namespace lumora
