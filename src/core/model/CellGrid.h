#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumora {

// The two planes the song record stores, then the mark planes: per-measure
// marks on bar cells (see score/MeasureMarks.h) and, later, per-note marks.
inline constexpr int kBasePlanes = 2;
inline constexpr int kMarkPlanes = 2;
inline constexpr int kPlanes = kBasePlanes + kMarkPlanes;
inline constexpr int kColumns = 10001;  // columns 0..10000
inline constexpr int kLastColumn = kColumns - 1;
inline constexpr int kLines = 21;

inline constexpr int kNotePlane = 0;
inline constexpr int kAttrPlane = 1;
inline constexpr int kMarkPlane = 2;  // first mark plane

// Codes of the note byte of melody-type lines (the low five bits).
inline constexpr std::uint8_t kCodeRest = 1;
inline constexpr std::uint8_t kCodeSharp = 9;
inline constexpr std::uint8_t kCodeFlat = 10;
inline constexpr std::uint8_t kCodeNatural = 11;
inline constexpr std::uint8_t kCodeBar = 12;
inline constexpr std::uint8_t kCodeDot = 13;
inline constexpr std::uint8_t kCodeDash = 14;
inline constexpr std::uint8_t kCodeInstrumentMark = 15;
inline constexpr std::uint8_t kCodeTempoMark = 16;
inline constexpr std::uint8_t kCodeVolumeMark = 17;
inline constexpr std::uint8_t kCodeOctaveMark = 18;

inline constexpr std::uint8_t kFlagTie = 0x20;
inline constexpr std::uint8_t kFlagTriplet = 0x40;
inline constexpr std::uint8_t kFlagsMask = kFlagTie | kFlagTriplet;

// The note byte with its tie and triplet flags cleared.
constexpr std::uint8_t cellCode(std::uint8_t noteByte) {
    return static_cast<std::uint8_t>(noteByte & ~kFlagsMask);
}

constexpr bool isColumn(int col) {
    return col >= 0 && col <= kLastColumn;
}
constexpr bool isLine(int line) {
    return line >= 0 && line < kLines;
}

// Every byte of one cell: the two base bytes and the mark bytes, which ride
// along wherever the cell is moved.
struct Cell {
    std::uint8_t note = 0;
    std::uint8_t attr = 0;
    std::array<std::uint8_t, kMarkPlanes> marks{};

    bool empty() const { return note == 0 && attr == 0; }
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The two byte planes of every cell of the score, indexed (plane, column, line).
// Bytes are laid out with the line varying fastest, then the column, then the
// plane: the order in which the song file stores them.
class CellGrid {
  public:
    CellGrid() : bytes_(kByteCount, 0) {}

    std::uint8_t at(int plane, int col, int line) const { return bytes_[index(plane, col, line)]; }
    std::uint8_t& at(int plane, int col, int line) { return bytes_[index(plane, col, line)]; }

    std::uint8_t note(int col, int line) const { return at(kNotePlane, col, line); }
    std::uint8_t& note(int col, int line) { return at(kNotePlane, col, line); }
    std::uint8_t attr(int col, int line) const { return at(kAttrPlane, col, line); }
    std::uint8_t& attr(int col, int line) { return at(kAttrPlane, col, line); }

    bool isEmpty(int col, int line) const { return note(col, line) == 0 && attr(col, line) == 0; }

    Cell cell(int col, int line) const {
        Cell c{note(col, line), attr(col, line)};
        for (int m = 0; m < kMarkPlanes; ++m) {
            c.marks[static_cast<std::size_t>(m)] = at(kMarkPlane + m, col, line);
        }
        return c;
    }
    void setCell(int col, int line, Cell c) {
        note(col, line) = c.note;
        attr(col, line) = c.attr;
        for (int m = 0; m < kMarkPlanes; ++m) {
            at(kMarkPlane + m, col, line) = c.marks[static_cast<std::size_t>(m)];
        }
    }
    // Whether any mark plane holds a byte anywhere.
    bool hasMarks() const;

    void clear();
    // Moves columns [from, from + count) of every line to start at column to;
    // both ranges lie inside the grid. Columns left behind keep their bytes.
    void moveColumns(int from, int to, int count);
    // Empties columns [from, from + count) of every line.
    void clearColumns(int from, int count);

    friend bool operator==(const CellGrid&, const CellGrid&) = default;

    static constexpr std::size_t kByteCount =
        static_cast<std::size_t>(kPlanes) * kColumns * static_cast<std::size_t>(kLines);

  private:
    static std::size_t index(int plane, int col, int line) {
        assert(plane >= 0 && plane < kPlanes);
        assert(isColumn(col));
        assert(isLine(line));
        return (static_cast<std::size_t>(plane) * kColumns + static_cast<std::size_t>(col)) *
                   kLines +
               static_cast<std::size_t>(line);
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace lumora
