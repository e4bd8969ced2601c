#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "interchange/ImportedMusic.h"

namespace lumora {

// What the melody choice weighs of one part, and what the import dialog shows of it.
struct PartProfile {
    int notes = 0;   // notes struck, chords and all
    int lowest = 0;  // MIDI keys of the lowest and the highest note; 0 without notes
    int highest = 0;
    double meanKey = 0;     // the mean key, weighted by how long each note sounds
    double chordShare = 0;  // share of the notes struck together with another or under one
    double span = 0;        // semitones the top line keeps to, its few extremes left out
    double stepShare = 0;   // how much the top line moves by steps and small leaps, 0..1
    double perBeat = 0;     // notes of the top line per beat while the part plays
};

// The part's profile from its notes as played (sounding), or from its top
// notes when it has none of those (a score).
PartProfile profileOf(const ImportedPart& part);

// Whether a track's name says it holds the tune: melody, vocal, voice, lead,
// solo as words of their own in any case, or 主旋律, 旋律, 人声, 歌.
bool namesMelody(std::string_view name);

// The part a user would name as the melody: the best of the parts whose name
// says so, else of those that carry the words (lyrics on a quarter of their
// notes or more), else the most singable line (one note at a time, a range a voice
// can sing, mostly steps, neither every sixteenth nor a sustained pad, above
// the others). Parts of a handful of notes tell nothing: with nothing to go
// by, the first part.
std::size_t findMelody(std::span<const ImportedPart> parts);

}  // namespace lumora
