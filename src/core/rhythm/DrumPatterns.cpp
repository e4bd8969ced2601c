/*
 * Fills the drum-pattern name table and the drum-pattern table. Each figure is a list of (key,
 * duration) steps per group, written through setPatternGroup or setEvenGroup into plane 0 (keys)
 * and plane 1 (durations) of the table, indexed by step, group and pattern. The groups of one
 * pattern sum to the same length, with a beat of 96 units, so four-beat figures total 384,
 * three-beat ones 288 and two-beat ones 192. FillDrumPatterns writes the names and figures 2 to
 * 37, then calls fillStyleDrumPatterns for 38 to 49; indices 0 and 1 get names only.
 */
#include "rhythm/DrumPatterns.h"

#include "model/PatternSteps.h"

namespace lumora {

namespace {

// General MIDI percussion keys of the style figures.
constexpr std::int16_t kKick = 36;
// Keys 37 to 51 are used only by fillStyleDrumPatterns; the older figures in FillDrumPatterns
// write their keys as bare numbers, and 36 and 38 among them match kKick and kSnare.
constexpr std::int16_t kSideStick = 37;
constexpr std::int16_t kSnare = 38;
constexpr std::int16_t kLowFloorTom = 41;
constexpr std::int16_t kClosedHat = 42;
constexpr std::int16_t kPedalHat = 44;
constexpr std::int16_t kLowTom = 45;
constexpr std::int16_t kHighMidTom = 48;
constexpr std::int16_t kCrash = 49;
constexpr std::int16_t kRide = 51;

// One key struck on every step, each step the given duration.
void setEvenGroup(DrumPatternTable& table, int pattern, int group, std::int16_t key,
                  std::int16_t duration, int steps) {
    // Writes steps 0 to steps-1 only, so the total length is steps × duration: for example 8 × 48
    // = 384 for a four-beat measure of eighths, 6 × 48 = 288 for three beats, 4 × 48 = 192 for
    // two.
    for (int s = 0; s < steps; ++s) {
        // Plane 0 of the table holds the key struck at a step, and plane 1 holds how long that
        // step lasts.
        table(0, s, group, pattern) = key;
        table(1, s, group, pattern) = duration;
    }
}

// Figures of the arrangement styles. A groove lasts exactly the measure of
// its time signature (384, 288 or 192 units); a fill lasts two beats and
// starts two beats before the bar line; the ending is one stroke that fits
// any measure. Swung eighths are 64 + 32 units: long, short.
void fillStyleDrumPatterns(DrumPatternTable& table) {
    // Pop/rock 8-beat: closed hi-hat eighths, kick on 1, 3 and the "and" of 3, snare on 2 and 4.
    setEvenGroup(table, 38, 0, kClosedHat, 48, 8);
    // Group 1 runs beside group 0 and must reach the same 384 units: 96 + 96 + 48 + 48 + 96, where
    // the two 48s put kicks on beat 3 and its "and".
    setPatternGroup(table, 38, 1,
                    {{kKick, 96}, {kSnare, 96}, {kKick, 48}, {kKick, 48}, {kSnare, 96}});
    // Rock 16-beat: the same with sixteenths on the hi-hat.
    setEvenGroup(table, 39, 0, kClosedHat, 24, 16);
    // The 16 hi-hat steps of 24 units still sum to 384, so this kick-and-snare group is the same
    // as pattern 38's.
    setPatternGroup(table, 39, 1,
                    {{kKick, 96}, {kSnare, 96}, {kKick, 48}, {kKick, 48}, {kSnare, 96}});
    // Shuffle: swung hi-hat eighths over a backbeat.
    setPatternGroup(table, 40, 0,
                    {{kClosedHat, 64},
                     {kClosedHat, 32},
                     {kClosedHat, 64},
                     {kClosedHat, 32},
                     {kClosedHat, 64},
                     {kClosedHat, 32},
                     {kClosedHat, 64},
                     {kClosedHat, 32}});
    // Four even beats of 96 sit under the 64 + 32 swung pairs, so both groups total 384.
    setPatternGroup(table, 40, 1, {{kKick, 96}, {kSnare, 96}, {kKick, 96}, {kSnare, 96}});
    // Swing ride: ding, ding-a, ding, ding-a; the hi-hat pedal on 2 and 4.
    setPatternGroup(table, 41, 0,
                    {{kRide, 96}, {kRide, 64}, {kRide, 32}, {kRide, 96}, {kRide, 64}, {kRide, 32}});
    // Key 0 marks a step with no stroke; it holds beats 1 and 3 so that the pedal lands on 2 and
    // 4.
    setPatternGroup(table, 41, 1, {{0, 96}, {kPedalHat, 96}, {0, 96}, {kPedalHat, 96}});
    // A third group of two half-measure kicks of 192 each, again 384 in all.
    setPatternGroup(table, 41, 2, {{kKick, 192}, {kKick, 192}});
    // Country train beat: hi-hat eighths, kick on 1 and 3, side stick on 2 and 4.
    setEvenGroup(table, 42, 0, kClosedHat, 48, 8);
    setPatternGroup(table, 42, 1, {{kKick, 96}, {kSideStick, 96}, {kKick, 96}, {kSideStick, 96}});
    // Three beats: kick on 1, snare on 2 and 3.
    setEvenGroup(table, 43, 0, kClosedHat, 48, 6);
    // Three-beat figures total 288: 6 × 48 on the hi-hat and 3 × 96 here.
    setPatternGroup(table, 43, 1, {{kKick, 96}, {kSnare, 96}, {kSnare, 96}});
    // Jazz waltz: the swing ride for three beats, the pedal on 2 and 3.
    setPatternGroup(table, 44, 0, {{kRide, 96}, {kRide, 64}, {kRide, 32}, {kRide, 96}});
    // The ride figure above is 96 + 64 + 32 + 96 = 288, matching this group's three beats.
    setPatternGroup(table, 44, 1, {{kKick, 96}, {kPedalHat, 96}, {kPedalHat, 96}});
    // Two beats, straight and swung.
    setEvenGroup(table, 45, 0, kClosedHat, 48, 4);
    // Two-beat figures total 192: 4 × 48 of hi-hat and 2 × 96 here.
    setPatternGroup(table, 45, 1, {{kKick, 96}, {kSnare, 96}});
    // One swung beat of ride (96 + 64 + 32 = 192), where pattern 41 has two.
    setPatternGroup(table, 46, 0, {{kRide, 96}, {kRide, 64}, {kRide, 32}});
    setPatternGroup(table, 46, 1, {{kKick, 96}, {kPedalHat, 96}});
    // Fills of two beats: sixteenths down the toms, and a swung one.
    setPatternGroup(table, 47, 0,
                    {{kSnare, 24},
                     {kSnare, 24},
                     {kSnare, 24},
                     {kSnare, 24},
                     {kHighMidTom, 24},
                     {kHighMidTom, 24},
                     {kLowTom, 24},
                     {kLowFloorTom, 24}});
    // Eight sixteenths of 24 make the two beats (192), and this group's two kicks match that
    // length.
    setPatternGroup(table, 47, 1, {{kKick, 96}, {kKick, 96}});
    // The swung fill is 64 + 32 + 64 + 32 = 192, the same two beats as pattern 47.
    setPatternGroup(table, 48, 0, {{kSnare, 64}, {kSnare, 32}, {kLowTom, 64}, {kLowFloorTom, 32}});
    setPatternGroup(table, 48, 1, {{kKick, 96}, {kKick, 96}});
    // The ending: crash and kick together.
    setPatternGroup(table, 49, 0, {{kCrash, 96}});
    // Both groups are a single 96-unit step, so neither outlasts the other.
    setPatternGroup(table, 49, 1, {{kKick, 96}});
}

}  // namespace

// Names go by pattern index; the figures for 2 to 37 follow here, and fillStyleDrumPatterns is
// called last to write 38 to 49.
void FillDrumPatterns(DrumPatternNameTable& names, DrumPatternTable& table) {
    // Indices 0 and 1 get names but no figure from this function.
    names[0] = "继续前一节奏";
    names[1] = "停止";
    names[2] = "快速1";
    names[3] = "快速2";
    names[4] = "快速3";
    names[5] = "快速4";
    names[6] = "快四1";
    names[7] = "快四2";
    names[8] = "快四3";
    names[9] = "快四4";
    names[10] = "快四5";
    names[11] = "快四6";
    names[12] = "快四7";
    names[13] = "快四8";
    // The figures under indices 14 to 16 last three beats (288 units); every other figure from 2
    // to 37 lasts 384.
    names[14] = "快三1";
    names[15] = "快三2";
    names[16] = "快三3";
    names[17] = "中四1";
    names[18] = "中四2";
    names[19] = "中四3";
    names[20] = "中四4";
    names[21] = "中四5";
    names[22] = "中四6";
    names[23] = "中四7";
    names[24] = "中四8";
    names[25] = "中四9";
    names[26] = "中四10";
    names[27] = "中四11";
    names[28] = "中四12";
    names[29] = "中四13";
    names[30] = "中四14";
    names[31] = "中三1";
    names[32] = "中三2";
    names[33] = "中三3";
    names[34] = "探戈1";
    names[35] = "探戈2";
    names[36] = "探戈3";
    names[37] = "伦巴";
    // The figures of the arrangement styles.
    names[38] = "流行8拍";
    // Names 38 to 49 line up with the style figures of the same index in fillStyleDrumPatterns.
    names[39] = "摇滚16拍";
    names[40] = "摇滚Shuffle";
    names[41] = "爵士摇摆";
    names[42] = "乡村";
    names[43] = "流行3拍";
    names[44] = "爵士3拍";
    names[45] = "流行2拍";
    names[46] = "爵士2拍";
    names[47] = "过门";
    names[48] = "摇摆过门";
    names[49] = "结束";

    // Figures 2 to 37 give their keys as bare numbers; eight steps of 48 make a four-beat measure
    // of 384.
    setPatternGroup(
        table, 2, 0,
        {{36, 48}, {69, 48}, {38, 48}, {69, 48}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    setPatternGroup(
        table, 3, 0,
        {{36, 48}, {69, 48}, {38, 48}, {69, 48}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    // A second group of the same 384 units, with key 0 as a silent step so that the extra kicks
    // fall on the third and seventh eighths.
    setPatternGroup(table, 3, 1,
                    {{0, 48}, {0, 48}, {36, 48}, {0, 48}, {0, 48}, {0, 48}, {36, 48}, {0, 48}});
    setPatternGroup(
        table, 4, 0,
        {{36, 48}, {38, 48}, {36, 48}, {38, 48}, {36, 48}, {38, 48}, {36, 48}, {38, 48}});
    // Sixteen steps of 24 still total 384.
    setPatternGroup(table, 5, 0,
                    {{36, 24},
                     {69, 24},
                     {69, 24},
                     {69, 24},
                     {38, 24},
                     {69, 24},
                     {69, 24},
                     {69, 24},
                     {36, 24},
                     {69, 24},
                     {69, 24},
                     {69, 24},
                     {38, 24},
                     {69, 24},
                     {69, 24},
                     {69, 24}});
    setPatternGroup(
        table, 6, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    setPatternGroup(
        table, 7, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {36, 48}, {69, 48}, {38, 48}, {36, 48}});
    setPatternGroup(
        table, 8, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {36, 48}, {36, 48}, {38, 48}, {36, 48}});
    // Two 24s replace one 48, so the nine steps still sum to 384.
    setPatternGroup(
        table, 9, 0,
        {{36, 48}, {69, 48}, {38, 48}, {69, 24}, {38, 24}, {36, 48}, {69, 48}, {38, 48}, {36, 48}});
    setPatternGroup(
        table, 10, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 24}, {38, 24}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    setPatternGroup(
        table, 11, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {69, 48}, {36, 48}, {38, 48}, {36, 48}});
    setPatternGroup(
        table, 12, 0,
        {{36, 48}, {69, 24}, {36, 24}, {38, 48}, {36, 48}, {36, 48}, {69, 48}, {38, 48}, {36, 48}});
    // Eleven steps: 48 + 24 + 24 + 48 + 48 + 48 + 48 + 24 + 24 + 24 + 24 = 384.
    setPatternGroup(table, 13, 0,
                    {{36, 48},
                     {69, 24},
                     {36, 24},
                     {38, 48},
                     {36, 48},
                     {69, 48},
                     {36, 48},
                     {69, 24},
                     {38, 24},
                     {36, 24},
                     {38, 24}});
    // Three steps of 96 give a three-beat measure of 288.
    setPatternGroup(table, 14, 0, {{36, 96}, {38, 96}, {38, 96}});
    // The last beat is split into 48 + 48, which keeps the total at 288.
    setPatternGroup(table, 15, 0, {{36, 96}, {38, 96}, {69, 48}, {38, 48}});
    setPatternGroup(table, 16, 0, {{36, 96}, {38, 96}, {38, 96}});
    // Key 0 leaves the first beat of this second group silent; its steps sum to 288, like group
    // 0's.
    setPatternGroup(table, 16, 1, {{0, 96}, {69, 96}, {69, 96}});
    setPatternGroup(
        table, 17, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    setPatternGroup(
        table, 18, 0,
        {{36, 48}, {69, 48}, {38, 48}, {69, 24}, {38, 24}, {36, 48}, {69, 48}, {38, 48}, {69, 48}});
    setPatternGroup(
        table, 19, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {36, 48}, {36, 48}, {38, 48}, {36, 48}});
    setPatternGroup(
        table, 20, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 24}, {38, 24}, {36, 48}, {69, 48}, {38, 48}, {36, 48}});
    // Ten steps of mixed 48s and 24s, totalling 384 like every four-beat figure here.
    setPatternGroup(table, 21, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 48},
                     {69, 24},
                     {38, 24},
                     {36, 24},
                     {36, 48},
                     {36, 24},
                     {38, 48},
                     {36, 48}});
    setPatternGroup(table, 22, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 24},
                     {38, 24},
                     {69, 24},
                     {38, 24},
                     {36, 48},
                     {69, 48},
                     {38, 48},
                     {36, 48}});
    setPatternGroup(table, 23, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 48},
                     {36, 24},
                     {38, 24},
                     {36, 48},
                     {69, 24},
                     {38, 24},
                     {69, 24},
                     {38, 24},
                     {36, 48}});
    setPatternGroup(table, 24, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 24},
                     {38, 24},
                     {36, 24},
                     {38, 24},
                     {36, 48},
                     {69, 48},
                     {38, 48},
                     {36, 24},
                     {38, 24}});
    setPatternGroup(
        table, 25, 0,
        {{36, 48}, {69, 48}, {38, 48}, {36, 48}, {69, 48}, {36, 48}, {38, 48}, {36, 48}});
    setPatternGroup(table, 26, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 48},
                     {69, 24},
                     {36, 24},
                     {69, 24},
                     {38, 24},
                     {36, 48},
                     {38, 48},
                     {36, 48}});
    setPatternGroup(table, 27, 0,
                    {{36, 48},
                     {36, 48},
                     {38, 24},
                     {38, 24},
                     {69, 24},
                     {38, 24},
                     {36, 24},
                     {38, 24},
                     {69, 48},
                     {38, 48},
                     {36, 48}});
    setPatternGroup(
        table, 28, 0,
        {{36, 48}, {69, 48}, {69, 48}, {36, 48}, {38, 48}, {36, 48}, {38, 48}, {36, 48}});
    // Four steps of 48 and eight of 24: 192 + 192 = 384.
    setPatternGroup(table, 29, 0,
                    {{36, 48},
                     {36, 24},
                     {36, 24},
                     {38, 48},
                     {36, 24},
                     {36, 24},
                     {69, 48},
                     {36, 48},
                     {69, 24},
                     {38, 24},
                     {36, 24},
                     {38, 24}});
    setPatternGroup(table, 30, 0,
                    {{36, 48},
                     {69, 24},
                     {36, 24},
                     {38, 48},
                     {36, 48},
                     {69, 24},
                     {36, 24},
                     {36, 24},
                     {36, 24},
                     {38, 48},
                     {36, 48}});
    setPatternGroup(
        table, 31, 0,
        {{36, 48}, {69, 48}, {38, 48}, {69, 48}, {38, 48}, {69, 48}, {38, 48}, {69, 48}});
    // The same rhythm as figure 31, with key 57 on the backbeats in place of 38.
    setPatternGroup(
        table, 32, 0,
        {{36, 48}, {69, 48}, {57, 48}, {69, 48}, {57, 48}, {69, 48}, {57, 48}, {69, 48}});
    setPatternGroup(table, 33, 0,
                    {{36, 48},
                     {69, 48},
                     {38, 24},
                     {38, 24},
                     {69, 24},
                     {38, 24},
                     {69, 48},
                     {38, 48},
                     {69, 48},
                     {38, 48}});
    // Three 96-unit beats, then 48 + 24 + 24 on the fourth: 384.
    setPatternGroup(table, 34, 0, {{36, 96}, {36, 96}, {36, 96}, {38, 48}, {38, 24}, {38, 24}});
    // The same three beats, with the fourth split into four 24s.
    setPatternGroup(table, 35, 0,
                    {{36, 96}, {36, 96}, {36, 96}, {38, 24}, {38, 24}, {38, 24}, {38, 24}});
    // A 72 and a 24 together fill the first beat of 96, and the figure still totals 384.
    setPatternGroup(table, 36, 0,
                    {{36, 72},
                     {38, 24},
                     {36, 48},
                     {38, 24},
                     {36, 24},
                     {36, 24},
                     {38, 48},
                     {38, 24},
                     {36, 48},
                     {38, 48}});
    // Nine steps: 48 + 24 + 24 for the first two beats, then six of 48, giving 384.
    setPatternGroup(
        table, 37, 0,
        {{36, 48}, {38, 24}, {38, 24}, {38, 48}, {38, 48}, {36, 48}, {38, 48}, {36, 48}, {38, 48}});
    // Writes figures 38 to 49; none of the figures above use those indices.
    fillStyleDrumPatterns(table);
}

}  // namespace lumora
