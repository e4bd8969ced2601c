/*
 * Holds the fixed table of eight arrangement styles that the style menu and applyStyle read, and
 * looks a style up by its id. Each style gives chord and drum pattern numbers for each time
 * signature, in the 4/4, 3/4, 2/4 order of kMeterBeats. It also gives a bass part and an optional
 * pad or guitar part built from BeatTone rhythms. The table is constexpr data with static
 * lifetime, so references and pointers from arrangementStyles and findStyle stay valid for the
 * whole program.
 */
#include "arrangement/ArrangementStyle.h"

#include <algorithm>
#include <cctype>

namespace lumora {

namespace {

using enum BeatTone;

// A rhythm that plays the same in odd and even measures.
constexpr PartRhythm everyMeasure(MeasureTones four, MeasureTones three, MeasureTones two) {
    // Each meter slot gets the same measure twice, once for odd and once for even measures. A
    // three- or two-beat measure leaves its trailing slots value-initialized, which is
    // BeatTone::Rest as the first enumerator: {Root, Hold} is stored as {Root, Hold, Rest, Rest}.
    return {{{four, four}, {three, three}, {two, two}}};
}

// Bass: the root held through the measure.
constexpr PartRhythm kRootHeld =
    everyMeasure({Root, Hold, Hold, Hold}, {Root, Hold, Hold}, {Root, Hold});
// Bass: root on 1, fifth in the middle of the measure.
constexpr PartRhythm kRootFifth =
    everyMeasure({Root, Hold, Fifth, Hold}, {Root, Hold, Fifth}, {Root, Fifth});
// Bass: the root on every beat.
constexpr PartRhythm kRootPulse =
    everyMeasure({Root, Root, Root, Root}, {Root, Root, Root}, {Root, Root});
// Bass: walking quarter notes through chord tones to a step next to the next root.
constexpr PartRhythm kWalking =
    everyMeasure({Root, Third, Fifth, Approach}, {Root, Third, Approach}, {Root, Approach});
// Bass: the boom of boom-chick, root and fifth in turn; in three and two beats
// a measure of root and a measure of fifth.
constexpr PartRhythm kBoomChick = {{
    {{{Root, Rest, Fifth, Rest}, {Root, Rest, Fifth, Rest}}},
    {{{Root, Rest, Rest}, {Fifth, Rest, Rest}}},
    {{{Root, Rest}, {Fifth, Rest}}},
}};
// Pad: the chord's third held through the measure.
constexpr PartRhythm kSustain =
    everyMeasure({Third, Hold, Hold, Hold}, {Third, Hold, Hold}, {Third, Hold});
// Guitar: the chord broken into quarter notes.
constexpr PartRhythm kArpeggio =
    everyMeasure({Root, Third, Fifth, Third}, {Root, Third, Fifth}, {Root, Fifth});

// With roots put in the octave from lowestRoot up, bass roots span MIDI notes 40..51, guitar roots
// 52..63 and pad roots 55..66, so the pad and guitar octaves overlap and both sit above the bass.
constexpr int kBassRoot = 40;    // E2: bass roots lie in E2..D#3
constexpr int kPadRoot = 55;     // G3
constexpr int kGuitarRoot = 52;  // E3

// Chord patterns (harmony/ChordTables.cpp).
constexpr std::uint8_t kBroken = 2;         // 分解和弦
constexpr std::uint8_t kOffbeats = 3;       // 节奏1
constexpr std::uint8_t kBroken2 = 4;        // 分解和弦2
constexpr std::uint8_t kBroken3 = 5;        // 分解和弦3
constexpr std::uint8_t kRockStrum = 11;     // 摇滚扫弦, 12 and 13 for 3/4 and 2/4
constexpr std::uint8_t kJazzComp = 14;      // 爵士伴奏, 15 and 16
constexpr std::uint8_t kCountryChick = 17;  // 乡村, 18 and 19
constexpr std::uint8_t kBrokenThree = 20;   // 分解和弦(3拍)
constexpr std::uint8_t kBrokenTwo = 21;     // 分解和弦(2拍)
constexpr std::uint8_t kJazzTwoFour = 22;   // 爵士伴奏2
constexpr std::uint8_t kRockPush = 23;      // 摇滚切分
constexpr std::uint8_t kShuffleStrum = 24;  // 摇滚Shuffle, 25 and 26
constexpr std::uint8_t kChordEnding = 27;   // 结束3

// Drum patterns (rhythm/DrumPatterns.cpp).
constexpr std::uint8_t kFastThree = 14;  // 快三1
constexpr std::uint8_t kEightBeat = 38;
constexpr std::uint8_t kSixteenBeat = 39;
constexpr std::uint8_t kShuffle = 40;
constexpr std::uint8_t kSwingRide = 41;
constexpr std::uint8_t kCountryTrain = 42;
constexpr std::uint8_t kPopThree = 43;
constexpr std::uint8_t kJazzWaltz = 44;
constexpr std::uint8_t kPopTwo = 45;
constexpr std::uint8_t kSwingTwo = 46;
constexpr std::uint8_t kFill = 47;
constexpr std::uint8_t kSwingFill = 48;
constexpr std::uint8_t kDrumEnding = 49;

// General MIDI programs, counted from 0.
constexpr std::int16_t kGrandPiano = 0;
constexpr std::int16_t kElectricPiano = 4;
constexpr std::int16_t kDrawbarOrgan = 16;
constexpr std::int16_t kRockOrgan = 18;
constexpr std::int16_t kSteelGuitar = 25;
constexpr std::int16_t kJazzGuitar = 26;
constexpr std::int16_t kCleanGuitar = 27;
constexpr std::int16_t kOverdrivenGuitar = 29;
constexpr std::int16_t kDistortionGuitar = 30;
constexpr std::int16_t kAcousticBass = 32;
constexpr std::int16_t kFingerBass = 33;
constexpr std::int16_t kPickBass = 34;
constexpr std::int16_t kStrings = 48;
constexpr std::int16_t kSlowStrings = 49;
constexpr std::int16_t kBanjo = 105;

// Maps a 4/4 pattern number to its 3/4 sibling (+1) and its 2/4 sibling (+2), as the listed
// numbers require: three(kRockStrum) is 12 and two(kRockStrum) is 13. This holds only for patterns
// whose comments list two following numbers. Applied to kBroken it would give 3 and 4, which are
// other patterns, so the broken-chord styles name kBrokenThree and kBrokenTwo directly.
constexpr std::uint8_t three(std::uint8_t fourFour) {
    return static_cast<std::uint8_t>(fourFour + 1);
}
// two(kJazzComp) gives 16 and two(kCountryChick) gives 19, matching the numbers listed for those
// patterns.
constexpr std::uint8_t two(std::uint8_t fourFour) {
    return static_cast<std::uint8_t>(fourFour + 2);
}

// Entries are in menu order, and each index of main, variation, slow and fast is a meter. So POP1
// in 3/4 plays chord pattern kBrokenThree over drum pattern kPopThree below tempo 100, and over
// kFastThree from 100 on. With variationEvery 4, measures 4, 8, 12 take the variation. For Rock3,
// Jazz1 and Jazz2 the slow and fast drum sets are equal, so their fastFrom makes no difference.
// Rock1 and Jazz1 have no extra part. The entry count must equal kStyleCount, since std::array
// value-initializes any style left out instead of failing to compile.
constexpr std::array<ArrangementStyle, kStyleCount> kStyles = {{
    {
        .menuText = "流行乐1(POP1)",
        .id = "POP1",
        .chords = {.instrument = {kGrandPiano, 90},
                   .main = {kBroken, kBrokenThree, kBrokenTwo},
                   .variation = {kBroken2, kBrokenThree, kBrokenTwo},
                   .variationEvery = 4,
                   .ending = kChordEnding},
        .drums = {.slow = {kSixteenBeat, kPopThree, kPopTwo},
                  .fast = {kEightBeat, kFastThree, kPopTwo},
                  .fastFrom = 100,
                  .fill = kFill,
                  .ending = kDrumEnding},
        .bass = {{kFingerBass, 100}, kRootHeld, kBassRoot},
        .extra = StylePart{{kStrings, 70}, kSustain, kPadRoot},
    },
    {
        .menuText = "流行乐2(POP2)",
        .id = "POP2",
        .chords = {.instrument = {kElectricPiano, 90},
                   .main = {kOffbeats, kBrokenThree, kBrokenTwo},
                   .variation = {kBroken3, kBrokenThree, kBrokenTwo},
                   .variationEvery = 8,
                   .ending = kChordEnding},
        .drums = {.slow = {kSixteenBeat, kPopThree, kPopTwo},
                  .fast = {kEightBeat, kPopThree, kPopTwo},
                  .fastFrom = 120,
                  .fill = kFill,
                  .ending = kDrumEnding},
        .bass = {{kPickBass, 100}, kRootFifth, kBassRoot},
        .extra = StylePart{{kSteelGuitar, 80}, kArpeggio, kGuitarRoot},
    },
    {
        .menuText = "摇滚1(Rock1)",
        .id = "Rock1",
        .chords = {.instrument = {kOverdrivenGuitar, 95},
                   .main = {kRockStrum, three(kRockStrum), two(kRockStrum)},
                   .variation = {kRockPush, three(kRockStrum), two(kRockStrum)},
                   .variationEvery = 4,
                   .ending = kChordEnding},
        .drums = {.slow = {kSixteenBeat, kPopThree, kPopTwo},
                  .fast = {kEightBeat, kPopThree, kPopTwo},
                  .fastFrom = 90,
                  .fill = kFill,
                  .ending = kDrumEnding},
        .bass = {{kPickBass, 105}, kRootFifth, kBassRoot},
        .extra = std::nullopt,
    },
    {
        .menuText = "摇滚2(Rock2)",
        .id = "Rock2",
        .chords = {.instrument = {kDistortionGuitar, 95},
                   .main = {kRockPush, three(kRockStrum), two(kRockStrum)},
                   .variation = {kRockStrum, three(kRockStrum), two(kRockStrum)},
                   .variationEvery = 8,
                   .ending = kChordEnding},
        .drums = {.slow = {kSixteenBeat, kPopThree, kPopTwo},
                  .fast = {kEightBeat, kPopThree, kPopTwo},
                  .fastFrom = 150,
                  .fill = kFill,
                  .ending = kDrumEnding},
        .bass = {{kFingerBass, 105}, kRootPulse, kBassRoot},
        .extra = StylePart{{kRockOrgan, 65}, kSustain, kPadRoot},
    },
    {
        .menuText = "摇滚3(Rock3)",
        .id = "Rock3",
        .chords = {.instrument = {kCleanGuitar, 90},
                   .main = {kShuffleStrum, three(kShuffleStrum), two(kShuffleStrum)},
                   .variation = {kJazzTwoFour, three(kShuffleStrum), two(kShuffleStrum)},
                   .variationEvery = 4,
                   .ending = kChordEnding},
        .drums = {.slow = {kShuffle, kJazzWaltz, kSwingTwo},
                  .fast = {kShuffle, kJazzWaltz, kSwingTwo},
                  .fastFrom = 200,
                  .fill = kSwingFill,
                  .ending = kDrumEnding},
        .bass = {{kFingerBass, 100}, kRootFifth, kBassRoot},
        .extra = StylePart{{kDrawbarOrgan, 65}, kSustain, kPadRoot},
    },
    {
        .menuText = "爵士1(Jazz1)",
        .id = "Jazz1",
        .chords = {.instrument = {kJazzGuitar, 85},
                   .main = {kJazzComp, three(kJazzComp), two(kJazzComp)},
                   .variation = {kJazzTwoFour, three(kJazzComp), two(kJazzComp)},
                   .variationEvery = 4,
                   .ending = kChordEnding},
        .drums = {.slow = {kSwingRide, kJazzWaltz, kSwingTwo},
                  .fast = {kSwingRide, kJazzWaltz, kSwingTwo},
                  .fastFrom = 200,
                  .fill = kSwingFill,
                  .ending = kDrumEnding},
        .bass = {{kAcousticBass, 105}, kWalking, kBassRoot},
        .extra = std::nullopt,
    },
    {
        .menuText = "爵士2(Jazz2)",
        .id = "Jazz2",
        .chords = {.instrument = {kGrandPiano, 85},
                   .main = {kJazzTwoFour, three(kJazzComp), two(kJazzComp)},
                   .variation = {kJazzComp, three(kJazzComp), two(kJazzComp)},
                   .variationEvery = 8,
                   .ending = kChordEnding},
        .drums = {.slow = {kSwingRide, kJazzWaltz, kSwingTwo},
                  .fast = {kSwingRide, kJazzWaltz, kSwingTwo},
                  .fastFrom = 200,
                  .fill = kSwingFill,
                  .ending = kDrumEnding},
        .bass = {{kAcousticBass, 105}, kWalking, kBassRoot},
        .extra = StylePart{{kSlowStrings, 60}, kSustain, kPadRoot},
    },
    {
        .menuText = "乡村1(Country1)",
        .id = "Country1",
        .chords = {.instrument = {kSteelGuitar, 90},
                   .main = {kCountryChick, three(kCountryChick), two(kCountryChick)},
                   .variation = {kBroken, kBrokenThree, kBrokenTwo},
                   .variationEvery = 8,
                   .ending = kChordEnding},
        .drums = {.slow = {kCountryTrain, kPopThree, kPopTwo},
                  .fast = {kEightBeat, kPopThree, kPopTwo},
                  .fastFrom = 140,
                  .fill = kFill,
                  .ending = kDrumEnding},
        .bass = {{kAcousticBass, 100}, kBoomChick, kBassRoot},
        .extra = StylePart{{kBanjo, 75}, kArpeggio, kGuitarRoot},
    },
}};

// Compares byte by byte after std::tolower. std::ranges::equal returns false when the lengths
// differ, so "pop1" matches "POP1" but "POP" does not. The cast to unsigned char keeps bytes above
// 127, such as UTF-8 text, from reaching tolower as negative values, which it does not accept.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Returns the table itself, not a copy; the reference refers to static storage.
const std::array<ArrangementStyle, kStyleCount>& arrangementStyles() {
    return kStyles;
}

// Scans in menu order and returns the first style whose id matches ignoring case. The ids in the
// table differ even with case ignored, so at most one can match. The pointer aims into the static
// table and needs no freeing; an unknown id gives nullptr.
const ArrangementStyle* findStyle(std::string_view id) {
    const auto found = std::ranges::find_if(
        kStyles, [id](const ArrangementStyle& s) { return sameIgnoringCase(s.id, id); });
    return found != kStyles.end() ? &*found : nullptr;
}

}  // namespace lumora
