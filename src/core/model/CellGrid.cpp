/*
 * Provides bulk operations on the grid's flat byte vector. Each plane stores its columns as
 * contiguous runs of kLines bytes, so any column range is one span per plane.
 */
#include "model/CellGrid.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace lumora {

void CellGrid::clear() {
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
}

bool CellGrid::hasMarks() const {
    // The mark planes are the last planes, so every byte from plane kMarkPlane, column 0 to the
    // end of the vector is a mark byte.
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(index(kMarkPlane, 0, 0));
    return std::any_of(begin, bytes_.end(), [](std::uint8_t b) { return b != 0; });
}

void CellGrid::moveColumns(int from, int to, int count) {
    if (count <= 0 || from == to) {
        return;
    }
    assert(isColumn(from) && isColumn(from + count - 1));
    assert(isColumn(to) && isColumn(to + count - 1));
    const std::size_t bytes = static_cast<std::size_t>(count) * kLines;
    for (int plane = 0; plane < kPlanes; ++plane) {
        std::uint8_t* base = bytes_.data();
        // memmove is used because the source and target ranges may overlap. Each plane moves count
        // * kLines bytes: for example, 2 columns are 42 bytes.
        std::memmove(base + index(plane, to, 0), base + index(plane, from, 0), bytes);
    }
}

void CellGrid::clearColumns(int from, int count) {
    if (count <= 0) {
        return;
    }
    assert(isColumn(from) && isColumn(from + count - 1));
    for (int plane = 0; plane < kPlanes; ++plane) {
        const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(index(plane, from, 0));
        std::fill(begin, begin + static_cast<std::ptrdiff_t>(count) * kLines, std::uint8_t{0});
    }
}

}  // namespace lumora
