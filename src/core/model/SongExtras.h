#pragma once

#include <array>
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

struct SongExtras {
    SongNames names;
    SongInfo info;

    bool empty() const { return names.empty() && info.empty(); }
    bool operator==(const SongExtras&) const = default;
};

}  // namespace lumora
