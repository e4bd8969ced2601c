#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumora {

struct EditContext;
struct MelodyTally;

// Name of the second melody-type line a style writes (a pad or a guitar).
inline constexpr char kStyleLineName[] = "配器风格声部";

// The time signatures a style plays, in the order of their header codes
// (kTime44, kTime34, kTime24), and the beats of each.
inline constexpr int kStyleMeters = 3;
inline constexpr std::array<int, kStyleMeters> kMeterBeats = {4, 3, 2};

// What a melody-type part plays on one beat.
enum class BeatTone : std::uint8_t {
    Rest,      // the beat stays silent
    Hold,      // a dash: the note before sounds on
    Root,      // the chord's root
    Third,     // the chord's third, or the step above the root when it is off the key
    Fifth,     // the chord's fifth
    Approach,  // a step of the key's scale next to the next measure's root
};

// One measure of a part: a tone for each of up to four beats.
using MeasureTones = std::array<BeatTone, 4>;
// A part's rhythm for each time signature, for odd and for even measures.
using PartRhythm = std::array<std::array<MeasureTones, 2>, kStyleMeters>;

struct StyleInstrument {
    std::int16_t program = 0;  // General MIDI program, 0..127
    std::int16_t volume = 100;
};

// A melody-type line of the style: its instrument, its rhythm and where its
// roots lie (the root of every chord is put in the octave from lowestRoot up).
struct StylePart {
    StyleInstrument instrument;
    PartRhythm rhythm{};
    int lowestRoot = 40;
};

// Chord patterns, by time signature: the main one, the variation that takes
// every variationEvery-th measure, and the ending on the last measure.
struct StyleChords {
    StyleInstrument instrument;
    std::array<std::uint8_t, kStyleMeters> main{};
    std::array<std::uint8_t, kStyleMeters> variation{};
    int variationEvery = 4;
    std::uint8_t ending = 0;
};

// Drum patterns, by time signature and tempo (fast from fastFrom on); the
// fill takes the last two beats of the measure before every 8th measure, the
// ending the last measure.
struct StyleDrums {
    std::array<std::uint8_t, kStyleMeters> slow{};
    std::array<std::uint8_t, kStyleMeters> fast{};
    int fastFrom = 200;
    std::uint8_t fill = 0;
    std::uint8_t ending = 0;
};

// One arrangement style as the 配器风格 menu offers it: plain data.
struct ArrangementStyle {
    std::string_view menuText;
    std::string_view id;
    StyleChords chords;
    StyleDrums drums;
    StylePart bass;
    std::optional<StylePart> extra;  // the pad or guitar line, if the style has one
};

inline constexpr int kStyleCount = 8;

// The styles in menu order.
const std::array<ArrangementStyle, kStyleCount>& arrangementStyles();

// The style with the id (POP1, Jazz2...; any letter case), or nullptr.
const ArrangementStyle* findStyle(std::string_view id);

// Arranges the whole song in the style: chords from the melody where the chord
// line has none yet, the style's chord and drum patterns, the bass line and
// the pad or guitar line, and the instruments and volumes of these lines.
// Refuses a song without notes with the message of the automatic chords, and
// a song without a free line for the drums or the bass with the message of
// the automatic drums or bass; a refusal changes nothing. True when the song
// changed. Applying a style twice gives the song of applying it once.
bool applyStyle(EditContext& ctx, MelodyTally& tally, const ArrangementStyle& style);

}  // namespace lumora
