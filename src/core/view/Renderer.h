#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "view/Canvas.h"
#include "view/ViewLayout.h"

namespace lumora {

struct Song;

// What one paint shows: the scroll values and how far the drawing reaches.
struct ViewPort {
    std::int16_t F = 0;  // first column shown, the value of HSCROLL
    std::int16_t V = 0;  // the value of VSCROLL: row r >= 2 shows line V + r
    std::int16_t LastViewColumn = 0;
    std::int16_t LastViewRow = 0;
};

// Redraws the whole view onto the canvas (the off-screen picture TP1): the
// chord row, then every line row. yieldEvents, when set, lets pending
// user-interface events run once per row, once per column of a melody row and
// before each underline and each octave dot below.
void MPaintAll(const Song& song, const ViewLayout& layout, const ViewPort& view, Canvas& canvas,
               const std::function<void()>& yieldEvents = {});

// The playback view's twin: draws the page that starts at beginColumn (in
// place of view.F) onto the canvas (TP2), yielding only once per row.
void MPaintAll_TEMP(const Song& song, const ViewLayout& layout, const ViewPort& view,
                    std::int16_t beginColumn, Canvas& canvas,
                    const std::function<void()>& yieldEvents = {});

// The arc of a tie or triplet group over `span` columns from view column
// `viewColumn` of view row `row`: the upper half of an ellipse 10 pixels high,
// 6 pixels wide per column spanned, at 100 %; other zoom levels scale it and
// thicken its stroke. A span of 0 or less draws nothing.
void MyArc(Canvas& canvas, const ViewLayout& layout, int row, int viewColumn, int span);

// The text of a chord-line or drum-line cell: "|" for a bar line, "." for 1,
// otherwise the chord's name.
std::string CellText(std::uint8_t code);

}  // namespace lumora
