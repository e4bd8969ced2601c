#include "view/ScreenWords.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/Song.h"
#include "model/Utf8.h"
#include "view/LyricWords.h"
#include "view/ViewGeometry.h"

namespace lumora {

namespace {

// Between a word and the next, a sixth of a column, so that Latin words do not run together; a
// word that ends with its hyphen needs none.
constexpr double kGapShare = 1.0 / 6.0;
// Font points a word shrinks by per try: a step of about a pixel.
constexpr double kShrinkStep = 0.5;
constexpr char kEllipsis[] = "…";

bool blank(char32_t c) {
    return c == U' ' || c == U'\u3000' || c == 0;
}

// The column of the first word after col: a flowed syllable or a character of the line. The
// row shows nothing past the line's characters.
std::optional<int> nextWordColumn(const LineSyllables& syllables, const std::u32string& geci,
                                  int col) {
    const int size = static_cast<int>(geci.size());
    const auto after = syllables.upper_bound(col);
    const int stop = after == syllables.end() ? size : std::min(after->first, size);
    for (int c = col + 1; c < stop; ++c) {
        if (!blank(geci[static_cast<std::size_t>(c)])) {
            return c;
        }
    }
    if (stop < size) {
        return stop;
    }
    return std::nullopt;
}

double columnPixels(const ViewLayout& layout) {
    return layout.ColumnWidth / static_cast<double>(kTwipsPerPixel);
}

int gapPixels(double column) {
    return roundPixel(column * kGapShare);
}

// The flowed syllable at col as the view writes it whole, with its room before the next word.
ScreenWord wordAt(const LineSyllables& syllables, const std::u32string& geci, int col,
                  int firstColumn, double column) {
    const Syllable& syllable = syllables.at(col);
    ScreenWord word;
    word.viewColumn = col - firstColumn;
    word.text = syllable.text + (syllable.hyphen ? kHyphenText : "");
    word.x = roundPixel(word.viewColumn * column);
    if (const std::optional<int> next = nextWordColumn(syllables, geci, col)) {
        word.room = roundPixel((*next - firstColumn) * column) - word.x -
                    (syllable.hyphen ? 0 : gapPixels(column));
    }
    return word;
}

}  // namespace

std::vector<ScreenWord> screenWords(const Song& song, int line, const ViewLayout& layout,
                                    int firstColumn, int count) {
    const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    // The row's text reaches as far as the line's characters do.
    const int end = std::min(firstColumn + count, static_cast<int>(geci.size()));
    const double column = columnPixels(layout);
    std::vector<ScreenWord> words;
    // A page of the playback view may start left of the score.
    for (auto it = syllables.lower_bound(std::max(firstColumn, 0));
         it != syllables.end() && it->first < end; ++it) {
        const auto& [col, syllable] = *it;
        const std::u32string own(1, geci[static_cast<std::size_t>(col)]);
        if (!syllable.hyphen && syllable.text == toUtf8(own)) {
            continue;
        }
        words.push_back(wordAt(syllables, geci, col, firstColumn, column));
    }
    return words;
}

ScreenLyrics screenLyrics(const Song& song, int line, const ViewLayout& layout, int firstColumn,
                          int count, double size, const TextWidth& width) {
    ScreenLyrics lyrics{screenWords(song, line, layout, firstColumn, count), std::nullopt};
    const int number = verseNumbers(song)[static_cast<std::size_t>(line)];
    if (number == 0) {
        return lyrics;
    }
    const std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
    const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
    const auto first = std::find_if(syllables.begin(), syllables.end(),
                                    [](const auto& entry) { return !entry.second.text.empty(); });
    const int end = std::min(firstColumn + count, static_cast<int>(geci.size()));
    // The number belongs before the first syllable: none while that is scrolled off.
    if (first == syllables.end() || first->first < firstColumn || first->first >= end) {
        return lyrics;
    }
    const int col = first->first;
    const double column = columnPixels(layout);
    const int gap = gapPixels(column);
    const ScreenWord word = wordAt(syllables, geci, col, firstColumn, column);
    const std::string label = verseLabel(number);
    const auto wide = [&](double points) {
        return static_cast<int>(std::ceil(width(label, points)));
    };

    // The blank columns before the word, in view; left of the score all columns are blank.
    int left = col;
    while (left > firstColumn && (left <= 0 || blank(geci[static_cast<std::size_t>(left - 1)]))) {
        --left;
    }
    const int free = word.x - roundPixel((left - firstColumn) * column);
    // In the free columns, a gap short of the word, shrunk as a word is when it must.
    if (free > gap) {
        const FittedWord fitted = fitWord(label, free - gap, size, width);
        if (fitted.text == label && wide(fitted.size) + gap <= free) {
            lyrics.label = ScreenLabel{label, word.x - gap - wide(fitted.size), fitted.size};
            return lyrics;
        }
    }
    const double floor = size * kWordFloor;
    const int small = wide(floor);
    if (small <= free) {
        lyrics.label = ScreenLabel{label, word.x - small, floor};
        return lyrics;
    }

    // No room before the word: the number takes its place and the word follows it, as long as
    // the word keeps every letter it had and still ends before the next word.
    ScreenWord moved = word;
    moved.x += small;
    if (moved.room) {
        *moved.room -= small;
        const FittedWord before = fitWord(word.text, word.room, size, width);
        const FittedWord after = fitWord(moved.text, moved.room, size, width);
        if (after.text != before.text || width(after.text, after.size) > *moved.room) {
            return lyrics;
        }
    }
    // A syllable that is its column's own character leaves the row's text to be drawn after
    // the number, among the whole words in column order.
    auto& words = lyrics.words;
    const auto at = std::find_if(words.begin(), words.end(), [&](const ScreenWord& w) {
        return w.viewColumn >= moved.viewColumn;
    });
    if (at != words.end() && at->viewColumn == moved.viewColumn) {
        *at = std::move(moved);
    } else {
        words.insert(at, std::move(moved));
    }
    lyrics.label = ScreenLabel{label, word.x, floor};
    return lyrics;
}

FittedWord fitWord(const std::string& text, std::optional<int> room, double size,
                   const TextWidth& width) {
    const double full = width(text, size);
    if (!room || full <= *room) {
        return {text, size};
    }
    // The size that would fit were widths proportional, then smaller while hinting disagrees.
    const double floor = size * kWordFloor;
    double tried = std::max(floor, size * *room / full);
    while (true) {
        if (width(text, tried) <= *room) {
            return {text, tried};
        }
        if (tried <= floor) {
            break;
        }
        tried = std::max(floor, tried - kShrinkStep);
    }
    // Cut from the end, the hyphen first: the ellipsis says the word goes on. When not even
    // one letter and the ellipsis fit, the first letter stands alone.
    std::u32string kept = fromUtf8(text).value_or(std::u32string());
    while (kept.size() > 1) {
        kept.pop_back();
        std::string cut = toUtf8(kept) + kEllipsis;
        if (width(cut, floor) <= *room) {
            return {std::move(cut), floor};
        }
    }
    return {kept.empty() ? text : toUtf8(kept), floor};
}

}  // namespace lumora
