#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

struct Song;
class UiHost;

// The lyric edit box while it is open over one measure of a lyrics line. It
// covers the measure's own columns, from the one after the opening bar to the
// one before the closing bar, so typed words start under the first note and
// never reach into the next measure; whatever stands on the bar columns stays.
struct LyricBox {
    std::int16_t line = 0;          // the lyrics line being edited
    std::int16_t row = 0;           // its row on the drawing surface
    std::int16_t MeasureBegin = 0;  // the measure's opening bar
    std::int16_t MeasureEnd = 0;    // the measure's last column
    int width = 0;                  // columns the box spans, also its maximum length
    std::u32string text;            // what the box shows when it opens, without trailing fillers

    // The first column the box covers.
    int firstColumn() const { return MeasureBegin + 1; }

    friend bool operator==(const LyricBox&, const LyricBox&) = default;
};

// The box for a click at column col of a lyrics line; nothing at or beyond
// the last bar.
std::optional<LyricBox> openLyricBox(const Song& song, std::int16_t line, std::int16_t row,
                                     std::int16_t col);

// Typed text in full-width form: every half-width character becomes its
// full-width counterpart, so that each one fills one column.
std::u32string toFullWidth(std::u32string_view text);

// Writes the box's text back over the measure's columns of the line it was
// opened on, padded with fillers; the lyrics keep their length. Redraws the score.
void closeLyricBox(Song& song, const LyricBox& box, std::u32string_view text, UiHost& ui);

}  // namespace lumora
