#pragma once

#include "view/SheetCanvas.h"
#include "view/SheetLayout.h"

namespace lumora {

struct Song;

// Draws page `page` (from 0) of an engraved sheet: the page's texts, then every system: its
// texts (names, bar number, chords, lyrics) and its melody rows in numbered notation.
void paintSheetPage(const Song& song, const SheetMetrics& metrics, const SheetLayout& sheet,
                    int page, SheetCanvas& canvas);

// The outline of a tie or slur from (fromX, y) to (toX, y), rising `height` above its feet and
// `thickness` thick in the middle, thinning to nothing at the ends.
SheetPath arcOutline(double fromX, double toX, double y, double height, double thickness);

}  // namespace lumora
