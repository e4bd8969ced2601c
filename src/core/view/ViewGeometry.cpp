/*
 * Rounds view positions to whole pixels and converts between twips and view columns and rows. A
 * zero or negative column width or line height yields 0 instead of dividing by it.
 */
#include "view/ViewGeometry.h"

#include <cmath>

namespace lumora {

int roundPixel(double value) {
    // nearbyint follows the default rounding mode, which rounds halves to even.
    return static_cast<int>(std::nearbyint(value));
}

std::int16_t UnderlineGap(int digitHeight) {
    const double h = digitHeight * 0.15;
    // This snaps down to a multiple of 15 twips, which is one pixel. For 360: h = 54, 54 % 15 = 9,
    // and 54 − 9 = 45.
    return static_cast<std::int16_t>(roundPixel(h - roundPixel(h) % 15));
}

std::int16_t LastViewColumn(int roomTwips, int columnWidth) {
    if (columnWidth <= 0) {
        return 0;
    }
    // For example, 1000 twips of room with 180-twip columns gives 5 + 1 = 6.
    return static_cast<std::int16_t>(roomTwips / columnWidth + 1);
}

std::int16_t LastViewRow(int roomTwips, int lineHeight) {
    if (lineHeight <= 0) {
        return 0;
    }
    return static_cast<std::int16_t>(roomTwips / lineHeight);
}

ViewCell viewCellAt(int xTwips, int yTwips, const ViewLayout& layout) {
    if (layout.ColumnWidth <= 0 || layout.LineHeight <= 0) {
        return {};
    }
    return {xTwips / layout.ColumnWidth, yTwips / layout.LineHeight};
}

}  // namespace lumora
