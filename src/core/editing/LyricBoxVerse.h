#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editing/LyricsLine.h"

namespace lumora {

struct Song;
class UiHost;

// The notes that start a sound in columns first..last of the melody line a
// lyrics line belongs to.
std::vector<int> measureSungNotes(const Song& song, int line, int first, int last);

// The words a lyrics line holds on these notes, as a verse one would type to
// put them there: flowed syllables whole, characters typed column by column
// as they stand, "_" for a note a syllable is held over, a full-width space for
// a note without a word.
std::u32string wordsOnNotes(const Song& song, int line, const std::vector<int>& notes);

// One of the measure's notes under the box and what the typed text puts on it.
struct LyricBoxNote {
    int column = 0;
    int degree = 0;        // 1..7
    int octave = 0;        // dots above (positive) or below (negative)
    std::string word;      // the syllable, with its hyphen; "_" when held
    bool reached = false;  // the text comes this far (a skipped note too)

    friend bool operator==(const LyricBoxNote&, const LyricBoxNote&) = default;
};

struct LyricBoxPreview {
    std::vector<LyricBoxNote> notes;
    int leftOver = 0;  // syllables past the measure's last note: closing would refuse them
};

// Where the text typed so far would land if the box closed now.
LyricBoxPreview previewLyricBox(const Song& song, const LyricBox& box, std::u32string_view text);

// Flows the text onto the measure's sung notes from its first one, replacing
// the measure's words; text that reads as the words the measure holds changes
// nothing. Refused with a message, and nothing changed, when there are more
// syllables than notes. Returns whether the measure holds the text.
bool flowLyricBox(Song& song, const LyricBox& box, std::u32string_view text, UiHost& ui);

}  // namespace lumora
