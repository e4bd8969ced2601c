#pragma once

#include <array>
#include <cstdint>

#include "model/CellGrid.h"

namespace lumora {

// 96 halved n times, each halving rounded half to even: 96 48 24 12 6 3 2 1 0.
std::int16_t halvedTime(int value, int times);
// Two thirds of a time, rounded to the nearest unit.
std::int16_t tripletTime(int value);

namespace detail {

// x / 2 rounded to the nearest integer, halves to the even neighbour.
constexpr int halveEven(int x) {
    const int q = x / 2;
    if (x % 2 == 0) {
        return q;
    }
    return (q % 2 == 0) ? q : q + 1;
}

// The time of a note or rest by its time code (the low four bits of the
// attribute byte), looked up as the players ask for it on every cell.
inline constexpr std::array<int, 16> kTimeByCode = [] {
    std::array<int, 16> times{};
    int time = 96;
    for (int& t : times) {
        t = time;
        time = halveEven(time);
    }
    return times;
}();

// Time of a cell that is not a dot, by the melody rule.
inline int plainCellTime(Cell cell) {
    const std::uint8_t code = cellCode(cell.note);
    int time = 0;
    if (code >= 1 && code <= 8) {
        time = kTimeByCode[cell.attr & 0x0F];
    } else if (code == kCodeDash) {
        time = 96;
    }
    return (cell.note & kFlagTriplet) != 0 ? tripletTime(time) : time;
}

inline int dotTime(int before, Cell dot) {
    const int time = halvedTime(before, 1);
    return (dot.note & kFlagTriplet) != 0 ? tripletTime(time) : time;
}

}  // namespace detail

// Time of the cell at col by the melody rule, reading cells through cellAt(col),
// so that a measure can be timed before it is written into the grid. A dot is
// half of the nearest timed cell to its left, and a dot after a dot half of
// that dot: the dots between that cell and col are timed left to right.
template <typename CellAt>
int melodyCellTime(const CellAt& cellAt, int col) {
    const Cell cell = cellAt(col);
    if (cellCode(cell.note) != kCodeDot) {
        return detail::plainCellTime(cell);
    }
    int base = col - 1;
    while (base >= 0 &&
           (cellCode(cellAt(base).note) == kCodeDot || detail::plainCellTime(cellAt(base)) == 0)) {
        --base;
    }
    int before = base >= 0 ? detail::plainCellTime(cellAt(base)) : 0;
    for (int c = base + 1; c < col; ++c) {
        const Cell between = cellAt(c);
        if (cellCode(between.note) == kCodeDot) {
            // A dot of no time is passed over by the dots after it.
            if (const int t = detail::dotTime(before, between); t != 0) {
                before = t;
            }
        }
    }
    return detail::dotTime(before, cell);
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
