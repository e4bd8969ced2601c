#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editing/MeasureEdit.h"

namespace lumora {

// The clipboard format under which copied measures travel between windows.
inline constexpr char kMeasureMimeType[] = "application/x-lumora-measures";

// The block as clipboard bytes: a magic, the format version (1), the time
// signature, the number of measures, the width, the cells column after column
// (note byte, then attribute byte, for each of the 21 lines), and for each line
// its lyrics as UTF-8 after a 16-bit byte length (0 for a line without any),
// and last a 32-bit mask of the lines that held chords or drums (bit n: line n).
// A block with marks on its cells adds their mark planes (version 2), one with
// grace notes also those (version 3).
std::string encodeMeasureBlock(const MeasureBlock& block);

// The block held by clipboard bytes, or nothing unless they are exactly what
// encodeMeasureBlock writes for a block that could stand in a song: a known
// time signature, at least one measure, bar lines standing in the same columns
// on every line that holds anything, one of them closing the block and one
// closing each measure (the main melody holds them), a width that fits the
// grid after the opening bar, and lyrics of exactly the block's width.
std::optional<MeasureBlock> decodeMeasureBlock(std::string_view bytes);

// The main melody of the block as plain jianpu text, for pasting into chats and
// documents. One token per note, rest or dash, separated by single spaces:
//   digits 0..7 for rests and notes; ' after the digit for each octave dot
//   above, , for each dot below; _ for each underline; . for each
//   augmentation dot; ~ after a tied note; # b ♮ joined in front of the
//   digit they alter; - a dash; 3[ ... ] around a triplet group.
// Each measure ends with " |"; instrument, tempo, volume and octave marks are
// left out. A 4/4 measure of four quarters and a whole note read
// "1 2 3 4 | 5 - - - |".
std::string jianpuText(const MeasureBlock& block);

}  // namespace lumora
