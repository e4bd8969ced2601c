#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

struct Song;

// The flowed syllables under the notes of one measure, lifted out while the
// measure is laid out anew and put back under the same notes afterwards. The
// notes before and after are matched in order, as an edit changes them: a
// note changed in place keeps its word, a note written in between gets none,
// and the word of a deleted note goes with it. Characters typed into the lyric
// box column by column are not lifted; they keep their columns.
class MeasureWords {
  public:
    // Takes the syllables of columns first..last out of the song.
    static MeasureWords lift(Song& song, int first, int last);

    // Puts them back under the notes that now stand in columns first..last,
    // in the syllables and in the lyrics lines' text.
    void putBack(Song& song, int first, int last) const;

    bool empty() const { return lines_.empty(); }

  private:
    struct Word {
        int column = 0;
        char32_t shown = 0;  // its character in the lyrics line's text
        Syllable syllable;
    };
    struct LineWords {
        int line = 0;
        int melody = 0;
        std::vector<std::pair<int, std::uint16_t>> notes;  // column and pitch of each sung note
        std::vector<Word> words;
    };
    std::vector<LineWords> lines_;
};

}  // namespace lumora
