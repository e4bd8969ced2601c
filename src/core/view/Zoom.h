#pragma once

#include <array>
#include <cstdint>

#include "view/ViewLayout.h"

namespace lumora {

// The zoom levels of the score view, in percent, smallest first. At 100 % the
// view is drawn exactly as it always was.
inline constexpr std::array<std::int16_t, 6> kZoomLevels = {100, 125, 150, 200, 250, 300};
inline constexpr std::int16_t kActualSize = 100;

bool isZoomLevel(int percent);
// The level `steps` levels above (or, for a negative count, below) `percent`,
// held within the levels. A value between levels counts from the level below it.
std::int16_t stepZoom(int percent, int steps);

// The level a first run starts at, for a screen this many device pixels wide
// at this device pixel ratio: 100 % below 1600 pixels, 150 % up to 4K and
// 200 % from 3200 pixels, so that digits, dots and triplet marks read at a
// comfortable size. What the desktop already enlarges (the ratio) is taken
// off, down to the level at or below; never below 100 %.
std::int16_t firstRunZoom(int screenPixelsWide, double pixelRatio);

// A size in pixels at a zoom level, rounded with halves to the even neighbour.
int zoomPixels(int pixels, int percent);
// A size in twips at a zoom level, rounded to whole pixels.
int zoomTwips(int twips, int percent);

// The layout values at a zoom level: ColumnWidth, DigitHeight, LineHeight and
// TopMargin scaled, whole pixels each; LineHeight keeps an even number of
// pixels, since two grid rows stand beside every view row. ViewLeft and
// ViewTop, the surface's place in the window, stay. At 100 % the base comes
// back unchanged.
ViewLayout zoomedLayout(const ViewLayout& base, int percent);

// Twips between two underlines at the layout's level: the gap of the digit at
// 100 % scaled like every other size, so that the ladder of underlines and
// dots keeps its proportions (45 twips at 100 %, 90 at 200 %).
std::int16_t UnderlineGap(const ViewLayout& layout);

// Pixels of ink across an underline, a tie or the stroke of a dot: 1 at 100 %.
int strokeWeight(const ViewLayout& layout);

// What the view's steps become at a level, so that each covers about the
// same part of the screen as at 100 %: the playback view's page of 50
// columns and its turn after 45, HSCROLL's large step of 20 columns and
// VSCROLL's of 3 lines. Never below one.
std::int16_t PageColumns(int percent);
std::int16_t PageTurnAfter(int percent);
int HScrollPageStep(int percent);
int VScrollPageStep(int percent);

}  // namespace lumora
