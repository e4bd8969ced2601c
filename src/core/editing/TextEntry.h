#pragma once

#include <string>
#include <string_view>

namespace lumora {

struct Song;
struct EditContext;

// Typed jianpu as it would be written from one measure on: the numbers (as
// shown) of the measures it fills and the text as the copied measures would
// read ("1 2 3 4 | 5 - - - |"), or the fault that keeps it from being written.
struct TextPreview {
    std::string error;
    int firstNumber = 0;
    int lastNumber = 0;
    std::string text;

    bool ok() const { return error.empty(); }
};

// The measure (from 0, in written order) that text typed at column col goes
// into: the measure holding col, or the place after the last measure.
int textMeasureIndex(const Song& song, int col);

// The line typed text goes into from the cursor's line: that line when it is
// a melody line, else the main melody.
int textLine(const Song& song, int cursorLine);

TextPreview previewJianpuText(const Song& song, int index, std::string_view text);

// Writes the text into a melody line from measure `index` on, measure after
// measure, each through the note writer over what the measure held (the
// accidentals and marks it held go too); measures past the end are added.
// Nothing changes unless the whole text can be written; the preview's error
// says why not.
TextPreview writeJianpuText(EditContext& ctx, int line, int index, std::string_view text);

}  // namespace lumora
