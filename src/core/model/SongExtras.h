#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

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

// A small note sung before a main note: its degree 1..7, octave dots
// (-3..3, negative below) and the accidental written before it (1 sharp,
// -1 flat, 2 natural, 0 none).
struct GraceNote {
    int degree = 1;
    int octave = 0;
    int accidental = 0;

    bool operator==(const GraceNote&) const = default;
};

inline constexpr int kMaxGraceNotes = 4;
inline constexpr int kMaxGraceOctave = 3;

// The grace notes before one main note, in the order they sound: short ones
// (an acciaccatura, printed with a slash) or long ones (an appoggiatura).
struct GraceNotes {
    std::vector<GraceNote> notes;  // 1..kMaxGraceNotes
    bool slash = false;

    bool operator==(const GraceNotes&) const = default;
};

// Whether the grace notes are ones the editor writes: one to four, each of a
// degree, an octave and an accidental it knows.
bool validGraceNotes(const GraceNotes& graces);

// The grace notes of a melody-type line by the column of their main note,
// whose cell carries the grace flag (score/NoteMarks.h); flag and entry go
// together.
using LineGraces = std::map<int, GraceNotes>;

struct SongExtras {
    SongNames names;
    SongInfo info;
    std::array<LineSyllables, kLines> syllables;
    std::array<LineGraces, kLines> graces;

    bool hasSyllables() const {
        for (const LineSyllables& line : syllables) {
            if (!line.empty()) {
                return true;
            }
        }
        return false;
    }
    bool hasGraces() const {
        for (const LineGraces& line : graces) {
            if (!line.empty()) {
                return true;
            }
        }
        return false;
    }
    bool empty() const { return names.empty() && info.empty() && !hasSyllables() && !hasGraces(); }
    bool operator==(const SongExtras&) const = default;
};

inline bool validGraceNotes(const GraceNotes& graces) {
    if (graces.notes.empty() || graces.notes.size() > static_cast<std::size_t>(kMaxGraceNotes)) {
        return false;
    }
    for (const GraceNote& n : graces.notes) {
        if (n.degree < 1 || n.degree > 7 || n.octave < -kMaxGraceOctave ||
            n.octave > kMaxGraceOctave || n.accidental < -1 || n.accidental > 2) {
            return false;
        }
    }
    return true;
}

}  // namespace lumora
