#pragma once

#include <string>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

struct Song;

// Between the syllables of a word.
inline constexpr char kHyphenText[] = "-";

// What stands under a column of a lyrics line: the flowed syllable whole, else
// the column's character; empty when the column is blank.
std::string lyricWordAt(const Song& song, int line, int col);

// The number of each lyrics line as a verse, 0 for none: lines with flowed
// words under the same melody line are verses 1, 2 ... in line order when
// there are two or more of them.
std::vector<int> verseNumbers(const Song& song);

// The text printed before a verse's first syllable: "1." "2." ...
std::string verseLabel(int number);

// The column of the last of the wordless notes that follow the syllable at col
// when it is held over them (its extender line runs to it), or -1. notes are
// the sung note columns of the line's melody (sungNoteColumns).
int extenderEnd(const LineSyllables& syllables, const std::vector<int>& notes, int col);

}  // namespace lumora
