#include "editing/LyricsLine.h"

#include <algorithm>

#include "editing/LyricBoxVerse.h"
#include "editing/MeasureLayout.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"

namespace lumora {

namespace {

constexpr char32_t kHalfWidthSpace = U' ';
constexpr char32_t kFullWidthSpace = U'\u3000';
constexpr char32_t kFullWidthOffset = 0xFEE0;  // '!' .. '~' to U+FF01 .. U+FF5E

// Characters [from, from + count) of a string, as far as it reaches.
std::u32string_view part(const std::u32string& s, std::size_t from, std::size_t count) {
    if (from >= s.size()) {
        return {};
    }
    return std::u32string_view(s).substr(from, count);
}

}  // namespace

std::optional<LyricBox> openLyricBox(const Song& song, std::int16_t line, std::int16_t row,
                                     std::int16_t col) {
    if (!isLine(line) || col < 0 || col >= song.SongHeader.EndColumn - 1) {
        return std::nullopt;
    }
    // The bounds come from the lyrics line itself: its bar lines stand with all the others.
    const track& t = song.Tracks[static_cast<std::size_t>(line)];
    const std::int16_t begin = t.getXiaoJieBegin(song, col);
    const std::int16_t end = t.getXiaoJieEnd(song, col);
    if (begin < 0 || end < begin) {
        return std::nullopt;
    }
    LyricBox box{.line = line,
                 .row = row,
                 .MeasureBegin = begin,
                 .MeasureEnd = end,
                 .width = end - begin,
                 .text = {},
                 .notes = measureSungNotes(song, line, begin + 1, end)};
    if (box.flows()) {
        box.text = wordsOnNotes(song, line, box.notes);
        return box;
    }
    box.text = part(t.geci, static_cast<std::size_t>(box.firstColumn()),
                    static_cast<std::size_t>(box.width));
    // The box opens with room to type: the fillers come back when it closes.
    while (!box.text.empty() &&
           (box.text.back() == kHalfWidthSpace || box.text.back() == kFullWidthSpace)) {
        box.text.pop_back();
    }
    return box;
}

std::u32string toFullWidth(std::u32string_view text) {
    std::u32string wide(text);
    for (char32_t& c : wide) {
        if (c == kHalfWidthSpace) {
            c = kFullWidthSpace;
        } else if (c > kHalfWidthSpace && c < 0x7F) {
            c += kFullWidthOffset;
        }
    }
    return wide;
}

void closeLyricBox(Song& song, const LyricBox& box, std::u32string_view text, UiHost& ui) {
    if (!isLine(box.line)) {
        return;
    }
    if (box.flows()) {
        flowLyricBox(song, box, text, ui);
        ui.redraw();
        return;
    }
    std::u32string& geci = song.Tracks[static_cast<std::size_t>(box.line)].geci;
    const std::u32string_view typed = text.substr(0, static_cast<std::size_t>(box.width));
    std::u32string result(part(geci, 0, static_cast<std::size_t>(box.firstColumn())));
    // A lyrics string shorter than the song (an older file) is filled up to
    // the box first, so the words land on their own columns.
    result += FullWidthSpaces(box.firstColumn() - static_cast<int>(result.size()));
    result += typed;
    result += FullWidthSpaces(box.width - static_cast<int>(typed.size()));
    result += part(geci, static_cast<std::size_t>(box.MeasureEnd) + 1, std::u32string::npos);
    geci = std::move(result);
    // What was typed over the measure replaces the flowed words there.
    LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(box.line)];
    syllables.erase(syllables.lower_bound(box.firstColumn()),
                    syllables.upper_bound(box.MeasureEnd));
    ui.redraw();
}

}  // namespace lumora
