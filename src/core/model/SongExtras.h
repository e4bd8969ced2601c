#pragma once

#include <array>
#include <map>
#include <string>

#include "model/CellGrid.h"

namespace lumora {

// Song-level data the song record has no room for. The file keeps it in the
// extension block after the record; a song that uses none of it has an empty
// SongExtras and is saved byte for byte as a song without one.

// Full texts of names the record can only hold in a GBK form ("B♭ Trumpet" is
// stored as "Bb Trumpet" there). Empty where the record's text is the whole name.
struct SongNames {
    std::string title;
    std::array<std::string, kLines> lines;

    bool empty() const {
        if (!title.empty()) {
            return false;
        }
        for (const std::string& name : lines) {
            if (!name.empty()) {
                return false;
            }
        }
        return true;
    }
    bool operator==(const SongNames&) const = default;
};

// What the song information dialog adds to the title: printed under and
// beside it on the sheet.
struct SongInfo {
    std::string subtitle;
    std::string words;     // words by
    std::string music;     // music by
    std::string arranger;  // arranged by

    bool empty() const {
        return subtitle.empty() && words.empty() && music.empty() && arranger.empty();
    }
    bool operator==(const SongInfo&) const = default;
};

// A word or part of a word sung on one note, as a verse typed into the lyrics
// flow gave it. The lyrics line's text keeps one character per column for
// older readers; a syllable keeps the whole text and how it joins the next.
struct Syllable {
    std::string text;     // UTF-8, empty for a note held over from the syllable before
    bool hyphen = false;  // the word goes on with the next syllable
    bool extend = false;  // held over the next note (an extender line follows)

    bool operator==(const Syllable&) const = default;
};

// The flowed syllables of each lyrics line by the column of their note. A
// syllable follows its note when the melody is edited; characters typed
// column by column into the lyric box have no entry and stay in their columns.
using LineSyllables = std::map<int, Syllable>;

struct SongExtras {
    SongNames names;
    SongInfo info;
    std::array<LineSyllables, kLines> syllables;

    bool hasSyllables() const {
        for (const LineSyllables& line : syllables) {
            if (!line.empty()) {
                return true;
            }
        }
        return false;
    }
    bool empty() const { return names.empty() && info.empty() && !hasSyllables(); }
    bool operator==(const SongExtras&) const = default;
};

}  // namespace lumora
