#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/CellGrid.h"

namespace lumora {

struct EditContext;

inline constexpr char kSongTooLongMessage[] = "歌曲太长，不能再增加小节。";

// The filler of lyrics: a column without a word.
inline constexpr char32_t kLyricsFiller = U'\u3000';

// n full-width spaces (U+3000), the filler of lyrics; empty when n <= 0.
std::u32string FullWidthSpaces(int n);

// Lays the measure whose opening bar is at B and whose last column is N out
// again on all 21 lines: cells that begin together share a column, zero-time
// characters get columns of their own, every beat adds a spacing column, and
// the rest of the score and every line's lyrics follow the change of width.
// Returns false, with nothing changed, when the score would pass the end of
// the grid (the message is shown) or the measure has no closing bar.
bool RelayoutMeasure(EditContext& ctx, std::int16_t B, std::int16_t N);

enum class LayoutResult {
    Done,
    TooLong,   // the score would pass the end of the grid; the message was shown
    Unclosed,  // the chord line's measure has no closing bar
};

// The same, laying out `cells` (the opening bar first, then the measure's
// characters) in place of columns B..N of `line`; there may be more cells
// than the measure has columns. Nothing changes unless the result is Done.
LayoutResult relayoutMeasureWith(EditContext& ctx, std::int16_t B, std::int16_t N, int line,
                                 std::span<const Cell> cells);

}  // namespace lumora
