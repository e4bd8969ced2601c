#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

struct Song;
struct SongReading;

// One step of a verse as it flows onto the notes: each takes one note.
struct VerseStep {
    enum class Kind {
        Word,  // a syllable is sung on the note
        Hold,  // "_": the syllable before is held over the note
        Skip,  // a space: the note has no word
    };
    Kind kind = Kind::Word;
    Syllable syllable;  // for a word
};

// Splits typed text into steps. A Chinese (or other ideographic) character is
// a syllable of its own; a run of letters, digits and apostrophes of any
// alphabetic script is one syllable, ended by a space or a hyphen (a hyphen
// joins it to the next syllable). "_" holds the syllable before over one more
// note. A full-width space leaves a note without a word; so does an ASCII space
// unless it is the one that ends a run of letters. Punctuation goes with the
// syllable before it (or, at the start, with the first one). Line breaks and
// tabs only separate. Full-width letters and digits count as their ASCII forms.
std::vector<VerseStep> splitVerse(std::u32string_view text);

// Text that splits back into the given steps: syllables of letters are
// separated by a space, or by a hyphen when they join; a held note is "_" and
// a note without a word a full-width space, trailing ones left out.
std::u32string verseText(const std::vector<VerseStep>& steps);

// The melody line whose notes the words of a lyrics line are sung on: the
// nearest melody line above it, else the main melody.
int melodyLineOf(const Song& song, int lyricsLine);

// The columns of the notes of a melody line that start a sound, in order:
// rests and the second note of a tie (the arc between two notes of the same
// pitch) are left out; dashes and dots are no notes.
std::vector<int> sungNoteColumns(const Song& song, const SongReading& reading, int melodyLine);

// Where a verse lands: each word on its note, from the first sung note at or
// after a column on.
struct VersePlacement {
    std::vector<std::pair<int, Syllable>> words;  // by column, in order
    int firstColumn = -1;                         // the first note the verse reaches
    int lastColumn = -1;                          // the last note it reaches
    int missingNotes = 0;                         // steps that found no note
};

VersePlacement placeVerse(const Song& song, int lyricsLine, int fromColumn,
                          const std::vector<VerseStep>& steps);

}  // namespace lumora
