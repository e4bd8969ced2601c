#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct Song;
class UiHost;

// The lyric edit box while it is open over one measure of a lyrics line. It
// covers the measure's own columns, from the one after the opening bar to the
// one before the closing bar, so typed words never reach into the next
// measure; whatever stands on the bar columns stays. In a measure with sung
// notes the text is a verse that flows onto them, one syllable per note; in
// one without, it is written one character per column.
struct LyricBox {
    std::int16_t line = 0;          // the lyrics line being edited
    std::int16_t row = 0;           // its row on the drawing surface
    std::int16_t MeasureBegin = 0;  // the measure's opening bar
    std::int16_t MeasureEnd = 0;    // the measure's last column
    int width = 0;                  // columns the box spans, also its maximum length
    std::u32string text;            // what the box shows when it opens, without trailing fillers
    std::vector<int> notes;         // the measure's sung notes, by column

    // Whether the text flows onto the notes rather than into the columns.
    bool flows() const { return !notes.empty(); }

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

// Writes the box's text back into the measure of the line it was opened on
// and redraws the score. Flowing, the text replaces the measure's words; text
// with more syllables than the measure has notes is refused with a message,
// and text left as it opened changes nothing. Column by column, the text is
// padded with fillers over the measure's columns; the lyrics keep their length.
void closeLyricBox(Song& song, const LyricBox& box, std::u32string_view text, UiHost& ui);

}  // namespace lumora
