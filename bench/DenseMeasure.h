#pragma once

#include <array>
#include <cstdint>

#include "model/CellGrid.h"

// Dense 4/4 measures written straight into the grid, laid out as the re-layout
// leaves them, for the drawing benchmarks.
namespace lumora::bench {

// The opening bar, then per beat its cells and one spacing column.
inline constexpr int kMeasureWidth = 16;
inline constexpr std::array<int, 4> kBeatColumns = {1, 6, 10, 14};

// Sixteenths with octave dots, a sharp, a dotted eighth, a triplet of eighths
// and a quarter tied to the next measure, on measure `measure` of `line`.
inline void writeMelodyMeasure(CellGrid& grid, int line, int measure) {
    const int bar = measure * kMeasureWidth;
    const auto degree = [&](int i) {
        return static_cast<std::uint8_t>(2 + (measure + line + i) % 7);
    };
    const auto put = [&](int offset, std::uint8_t note, std::uint8_t attr) {
        grid.setCell(bar + offset, line, Cell{note, attr});
    };
    put(1, degree(0), 0x02);
    put(2, degree(1), 0x12);
    put(3, degree(2), 0x02);
    put(4, degree(3), 0x92);
    if (measure % 2 == 1) {
        put(5, kCodeSharp, 0);
    }
    put(6, degree(4), 0x01);
    put(7, kCodeDot, 0x01);
    put(8, degree(5), 0x02);
    for (int i = 0; i < 3; ++i) {
        put(10 + i, static_cast<std::uint8_t>(degree(6 + i) | kFlagTriplet), 0x01);
    }
    put(14, static_cast<std::uint8_t>(degree(9) | kFlagTie), 0x00);
}

}  // namespace lumora::bench
