#pragma once

#include <cstdint>
#include <vector>

namespace lumora {

struct Song;

inline constexpr int kTrillUnits = 12;       // a 32nd: how long each note of a trill sounds
inline constexpr int kShortGraceUnits = 12;  // a 32nd: how long a short grace note sounds

// A change of pitch inside one note's time: at `at` units from its start the
// line sounds `key` (a MIDI key before the song's key), or its note's own
// pitch again for key 0. Grace notes sound this way.
struct PitchStep {
    std::int32_t at = 0;
    std::uint8_t key = 0;

    friend bool operator==(const PitchStep&, const PitchStep&) = default;
};

// How the marks on one note of a melody-type line change the way it sounds.
struct NoteSound {
    std::int16_t line = 0;
    std::int16_t column = 0;
    std::int16_t velocity = -1;   // -1: the line's volume
    std::int32_t soundUnits = 0;  // units until its note off (staccato, breath); 0: until the next
    std::int32_t holdUnits = 0;   // units every line waits while it sounds (fermata)
    std::int16_t trillStep = 0;   // semitones up to the note it trills with; 0: no trill
    // Grace notes in its time, in order: long ones of its own open it; the
    // short ones of the note after it close it.
    std::vector<PitchStep> steps;

    friend bool operator==(const NoteSound&, const NoteSound&) = default;
};

// Every note whose marks change its sound, by line and column. A song
// without note marks has none, and its players sound as they always have.
struct NoteSounds {
    std::vector<NoteSound> notes;  // ordered by line, then column
    std::int64_t holdUnits = 0;    // all fermatas' holds, each counted once

    bool empty() const { return notes.empty(); }
    const NoteSound* find(int line, int column) const;

    friend bool operator==(const NoteSounds&, const NoteSounds&) = default;
};

// The velocities follow the dynamics in written order: a dynamic holds until
// the next, a hairpin ramps from the level in force at its first note to the
// next dynamic (or a step of 16 up or down where it just ends), and an accent
// or sf adds 20 to one note. Notes before a line's first dynamic keep the
// line's volume. A breath takes a 16th's gap (at most half the note)
// off the end of its note; staccato sounds half the note; a fermata holds its
// note for its own length again; a trill alternates with the next degree of
// the key every 32nd. Long grace notes (an appoggiatura) take the first half
// of their note, shared evenly, and the note sounds its second half; short
// ones (an acciaccatura) sound a 32nd each just before their note's beat,
// taken from the end of the note or rest before it (shared evenly where that
// is shorter; on the beat, from the first half of their note, where nothing
// stands before it).
NoteSounds makeNoteSounds(const Song& song);

}  // namespace lumora
