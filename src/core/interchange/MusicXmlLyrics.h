#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

struct ImportedNote;

// The verses of one part's lyrics, read note by note: every lyric number the
// part uses is a verse of its own. A lyric's texts (split by elisions) are
// joined into one syllable; "begin" and "middle" join it to the next one by a
// hyphen, and an extender holds it over the notes that follow, which get no
// word of that verse.
class MusicXmlVerses {
  public:
    // More verses than a part could have lyrics lines for are not read (which
    // also keeps a damaged file from making every note hold thousands).
    static constexpr std::size_t kMostVerses = 19;

    // The syllables of a note's lyrics, by the verse's place among the
    // numbers met so far (empty texts for the verses the note has none of).
    std::vector<Syllable> read(const pugi::xml_node& note);

    // Puts the notes' syllables in the order of their verse numbers: 1, 2,
    // ... first, then numbers that are no integers in the order met.
    void order(std::vector<ImportedNote>& notes) const;

    // Whether lyrics of numbers beyond the first kMostVerses were met.
    bool leftOut() const { return leftOut_; }

  private:
    std::vector<std::string> numbers_;  // in the order met
    bool leftOut_ = false;
};

}  // namespace lumora
