#pragma once

#include <cstdint>

#include "view/ViewLayout.h"

// The line a view row shows is lineOfRow in editing/ApplyTool.h, shared with
// the edit cursor.

namespace lumora {

// Nearest integer with halves to the even neighbour: the rounding of every
// pixel and twip position of the view.
int roundPixel(double value);

// Twips between two underlines (and between octave dots), from the digit
// height: 45 (3 pixels) for the standard 360.
std::int16_t UnderlineGap(int digitHeight);

// The last view column and row one paint draws, from the room the drawing
// surface has in twips (window width less VSCROLL and ViewLeft, window height
// less HSCROLL and ViewTop). They reach one column and up to one row beyond
// what is visible; the surface clips the rest.
std::int16_t LastViewColumn(int roomTwips, int columnWidth);
std::int16_t LastViewRow(int roomTwips, int lineHeight);

// A view column and view row of the drawing surface.
struct ViewCell {
    int column = 0;
    int row = 0;

    friend bool operator==(const ViewCell&, const ViewCell&) = default;
};

// The view cell under a point of the drawing surface, in twips. TopMargin
// plays no part: a press maps by whole columns and rows.
ViewCell viewCellAt(int xTwips, int yTwips, const ViewLayout& layout);

}  // namespace lumora
