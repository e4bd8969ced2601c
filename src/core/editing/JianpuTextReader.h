#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/CellGrid.h"

namespace lumora {

// One measure of typed jianpu as the note writer takes it: the characters in
// order (accidentals before the note they alter, dots and dashes after it,
// each triplet note on its own), each with the units from the measure's start
// at which it stands (a zero-time character stands where its note does).
struct TextMeasure {
    std::vector<Cell> cells;
    std::vector<int> onsets;
};

// What typed jianpu reads as: the measures, or the first fault with the
// measure it lies in ("第 3 小节多了一拍").
struct JianpuTextReading {
    std::vector<TextMeasure> measures;
    std::string error;

    bool ok() const { return error.empty(); }
};

// Where typed text goes: the lengths in units of the song's measures from the
// first one written on (a pickup is shorter), the length of every measure
// after them, and the number the first one is shown with.
struct TextPlace {
    std::span<const int> lengths;
    int fullLength = 384;
    int firstNumber = 1;

    int length(int i) const {
        return i < static_cast<int>(lengths.size()) ? lengths[static_cast<std::size_t>(i)]
                                                    : fullLength;
    }
};

// Reads jianpu in the notation of the copied measures' text (see jianpuText):
// 0..7, ' and , for octave dots, _ per underline, . dots, - dashes, ~ ties,
// # b ♮ before the note, 3[ ] around a triplet, | bars. Spaces between notes
// may be left out, and so may bar lines: a measure ends when it is full. A
// bar line that is typed must stand where a measure is full.
JianpuTextReading readJianpuText(std::string_view text, const TextPlace& place);

// A time in beats as the messages say it: "一拍", "半拍", "两拍半", " 1/4 拍".
std::string beatsText(int units);

}  // namespace lumora
