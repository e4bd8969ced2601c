#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/ViewLayout.h"

namespace lumora {

struct Song;

// A flowed syllable the score view writes whole from its column rather than as the column's
// character, and the room it has there before the next word of its line.
struct ScreenWord {
    int viewColumn = 0;  // from the first column shown
    std::string text;    // the syllable, with its hyphen when its word goes on
    int x = 0;           // its left end, in pixels
    // Pixels from x to the next word, wherever that stands, less a small gap unless the text
    // ends with its hyphen; none when no word follows on the line.
    std::optional<int> room;
};

// The whole syllables of a lyrics line under view columns 0 .. count - 1 from firstColumn, in
// column order. Syllables that are their column's single character are left to the row's text.
std::vector<ScreenWord> screenWords(const Song& song, int line, const ViewLayout& layout,
                                    int firstColumn, int count);

// A word as it is drawn in its room: whole at a size down to the floor, else cut at the floor.
struct FittedWord {
    std::string text;
    double size = 0.0;  // font points
};

// The width in pixels of a text at a font size in points.
using TextWidth = std::function<double(std::string_view text, double size)>;

// The smallest share of its size a word shrinks to before it is cut.
inline constexpr double kWordFloor = 0.7;

// Shrinks the text from size until it fits the room, down to kWordFloor of size; a text that
// still does not fit loses letters from its end for an ellipsis, and when even its first letter
// and the ellipsis do not fit, that letter stands alone. Without a room, or when it fits, the
// text stays as it is.
FittedWord fitWord(const std::string& text, std::optional<int> room, double size,
                   const TextWidth& width);

// A verse's number as the score view draws it before the verse's first syllable.
struct ScreenLabel {
    std::string text;  // "1." "2." ...
    int x = 0;
    double size = 0.0;  // font points
};

// What the score view writes of a lyrics line besides the row's characters.
struct ScreenLyrics {
    std::vector<ScreenWord> words;
    std::optional<ScreenLabel> label;
};

// The whole syllables of a lyrics line (screenWords) and, for a numbered verse whose first
// syllable is in view, its number: at size in the blank columns before the word with a gap
// when it fits, else smaller down to kWordFloor of size; at the floor, tight against the word;
// else at the word's own place with the word moved after it, when the word loses no letter
// there. Otherwise no number. size is the row's font size in points.
ScreenLyrics screenLyrics(const Song& song, int line, const ViewLayout& layout, int firstColumn,
                          int count, double size, const TextWidth& width);

}  // namespace lumora
