#pragma once

#include "view/Canvas.h"
#include "view/PageLayout.h"
#include "view/ViewLayout.h"

namespace lumora {

struct Song;

// Draws page `page` (from 0) of a laid-out sheet onto the canvas, in the sheet's pixels: the
// page's texts, then every row of its systems by the drawing rules of the score view. Ties
// and triplet arcs that run over a system's edge are cut there.
void paintSheetPage(const Song& song, const ViewLayout& layout, const SheetLayout& sheet, int page,
                    Canvas& canvas);

}  // namespace lumora
