#include "model/CellGrid.h"

#include <algorithm>
#include <cassert>

namespace lumora {

void CellGrid::clear() {
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
}

std::size_t CellGrid::index(int plane, int col, int line) {
    assert(plane >= 0 && plane < kPlanes);
    assert(isColumn(col));
    assert(isLine(line));
    return (static_cast<std::size_t>(plane) * kColumns + static_cast<std::size_t>(col)) * kLines +
           static_cast<std::size_t>(line);
}

}  // namespace lumora
