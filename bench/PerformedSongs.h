#pragma once

// Songs of ours as MIDI files of the web have them: a melody over a piano in
// each of the 24 keys, written without a key signature and then "performed"
// (onsets off the grid, a drifting tempo, uneven velocities, a wrong time
// signature, type 0 or 1, the melody not on channel 1). Each file comes with
// what it holds: the key, the melody's notes on their beats and every beat's
// chord root, so an import can be checked against it. The same seed gives the
// same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::bench {

enum class Accompaniment : std::uint8_t { BlockChords, BrokenChords };

enum class Timing : std::uint8_t {
    Grid,      // every note on its tick, one tempo
    TempoMap,  // notes on their ticks under tempo events that drift ±8 %
    Jittered,  // ticks in real time at one tempo: the player keeps the tempo but is ±30 ms off
    Played,    // ticks in real time at one tempo: the player drifts ±8 % and is ±30 ms off
};

// Whether the ticks are the player's real time (off the grid).
inline bool inRealTime(Timing t) {
    return t == Timing::Jittered || t == Timing::Played;
}

// How one set of the 24 songs is written and played.
struct Variant {
    std::string name;
    int format = 1;  // 0: one track; 1: a conductor track, then melody and piano
    Accompaniment accompaniment = Accompaniment::BlockChords;
    int melodyChannel = 1;  // 0-based: 1 is the file's channel 2
    // The time signature event, or none when timeNumerator is 0 (the songs are in 4/4).
    int timeNumerator = 4;
    int timeExponent = 2;
    Timing timing = Timing::Grid;
    bool unevenVelocities = false;
    bool pianoTrackFirst = false;  // format 1: the piano's track before the melody's
};

// The variants the accuracy measurement and the bench go through.
const std::vector<Variant>& performedVariants();

inline constexpr int kUnitsPerQuarter = 96;  // the import's units

struct TrueNote {
    int onset = 0;  // units from the start, on the grid
    int duration = 0;
    int pitch = 0;  // MIDI key

    friend bool operator==(const TrueNote&, const TrueNote&) = default;
};

struct PerformedSong {
    std::string name;    // "bE major", "#F minor"
    int tonic = 0;       // pitch class, 0 = C
    bool minor = false;  // written in its relative major
    int writtenTonic =
        0;  // pitch class of 1= in jianpu: the relative major's tonic for a minor key
    int beatsPerMeasure = 4;
    std::vector<TrueNote> melody;
    std::vector<int> beatRoots;  // the chord's root pitch class on each beat
    std::vector<std::uint8_t> file;
};

// One song in the key of this tonic and mode, written and played as the variant says.
PerformedSong performedSong(int tonic, bool minor, const Variant& variant, std::uint32_t seed);

// The 24 songs of a variant: 12 major keys, then 12 minor ones, from C up.
std::vector<PerformedSong> performedSongs(const Variant& variant, std::uint32_t seed = 29);

}  // namespace lumora::bench
