#include "harmony/ChordTables.h"

#include <initializer_list>
#include <vector>

#include "model/PatternSteps.h"

namespace lumora {

namespace {

void fillChordPatternNames(ChordPatternNameTable& names) {
    names[0] = "继续前一节奏";
    names[1] = "停止和弦";
    names[2] = "分解和弦";
    names[3] = "节奏1";
    names[4] = "分解和弦2";
    names[5] = "分解和弦3";
    names[6] = "伦巴";
    names[7] = "伦巴1";
    names[8] = "结束1";
    names[9] = "结束2";
    names[10] = "节奏2";
    // The figures of the arrangement styles, one per time signature where the
    // measure length matters.
    names[11] = "摇滚扫弦";
    names[12] = "摇滚扫弦(3拍)";
    names[13] = "摇滚扫弦(2拍)";
    names[14] = "爵士伴奏";
    names[15] = "爵士伴奏(3拍)";
    names[16] = "爵士伴奏(2拍)";
    names[17] = "乡村";
    names[18] = "乡村(3拍)";
    names[19] = "乡村(2拍)";
    names[20] = "分解和弦(3拍)";
    names[21] = "分解和弦(2拍)";
    names[22] = "爵士伴奏2";
    names[23] = "摇滚切分";
    names[24] = "摇滚Shuffle";
    names[25] = "摇滚Shuffle(3拍)";
    names[26] = "摇滚Shuffle(2拍)";
    names[27] = "结束3";
}

// A list of steps repeated the given number of times.
std::vector<PatternStep> repeated(const std::vector<PatternStep>& steps, int times) {
    std::vector<PatternStep> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), steps.begin(), steps.end());
    }
    return out;
}

// One group per voicing slot, all with the same rhythm: a step of sound 1
// sounds the group's slot, a step of sound 0 is silent.
void setChordGroups(ChordPatternTable& table, int pattern, const std::vector<int>& slots,
                    const std::vector<PatternStep>& steps) {
    int group = 0;
    for (int slot : slots) {
        int step = 0;
        for (const PatternStep& s : steps) {
            table(0, step, group, pattern) = static_cast<std::int16_t>(s.sound == 0 ? 0 : slot);
            table(1, step, group, pattern) = s.duration;
            ++step;
        }
        ++group;
    }
}

// Figures of the arrangement styles. Every group of a figure for 4/4, 3/4 or
// 2/4 lasts exactly 384, 288 or 192 units, so that no bar line cuts one.
// Swung eighths are 64 + 32 units: long, short.
void fillStyleChordPatterns(ChordPatternTable& table) {
    const std::vector<int> kUpper = {2, 3, 4};
    // Rock: straight eighth-note strums.
    setChordGroups(table, 11, kUpper, repeated({{1, 48}}, 8));
    setChordGroups(table, 12, kUpper, repeated({{1, 48}}, 6));
    setChordGroups(table, 13, kUpper, repeated({{1, 48}}, 4));
    // Jazz comping: a short chord on 1 and on the swung "and" of 2.
    const std::vector<int> kComp = {1, 2, 3};
    setChordGroups(table, 14, kComp, {{1, 64}, {0, 96}, {1, 64}, {0, 160}});
    setChordGroups(table, 15, kComp, {{1, 64}, {0, 96}, {1, 64}, {0, 64}});
    setChordGroups(table, 16, kComp, {{1, 64}, {0, 96}, {1, 32}});
    // Country: the bass line plays the boom, the chords the chick after it.
    setChordGroups(table, 17, kComp, {{0, 96}, {1, 48}, {0, 144}, {1, 48}, {0, 48}});
    setChordGroups(table, 18, kComp, {{0, 96}, {1, 48}, {0, 48}, {1, 48}, {0, 48}});
    setChordGroups(table, 19, kComp, {{0, 96}, {1, 48}, {0, 48}});
    // The broken chord of "分解和弦" for three and two beats.
    setPatternGroup(table, 20, 0, {{0, 48}, {3, 48}, {2, 48}, {3, 48}, {1, 48}, {3, 48}});
    setPatternGroup(table, 20, 1, {{5, 288}});
    setPatternGroup(table, 21, 0, {{0, 48}, {3, 48}, {2, 48}, {1, 48}});
    setPatternGroup(table, 21, 1, {{5, 192}});
    // Jazz comping on 2 and 4.
    setChordGroups(table, 22, kComp, {{0, 96}, {1, 64}, {0, 128}, {1, 64}, {0, 32}});
    // Rock push: strums on 1, the "and" of 2 and on 4.
    setChordGroups(table, 23, kUpper, {{1, 144}, {1, 144}, {1, 96}});
    // Shuffle: swung eighth-note strums.
    const std::vector<int> kShuffle = {2, 3};
    setChordGroups(table, 24, kShuffle, repeated({{1, 64}, {1, 32}}, 4));
    setChordGroups(table, 25, kShuffle, repeated({{1, 64}, {1, 32}}, 3));
    setChordGroups(table, 26, kShuffle, repeated({{1, 64}, {1, 32}}, 2));
    // The last chord, struck once; it sounds on until the bar line in any time signature.
    setChordGroups(table, 27, {1, 2, 3, 4}, {{1, 96}});
}

void fillChordPatternSteps(ChordPatternTable& table) {
    setPatternGroup(table, 2, 0,
                    {{0, 48}, {3, 48}, {2, 48}, {3, 48}, {1, 48}, {3, 48}, {2, 48}, {3, 48}});
    setPatternGroup(table, 2, 1, {{5, 192}});
    setPatternGroup(table, 3, 0,
                    {{0, 48}, {1, 48}, {0, 48}, {1, 48}, {0, 48}, {1, 48}, {0, 48}, {1, 48}});
    setPatternGroup(table, 3, 1,
                    {{0, 48}, {2, 48}, {0, 48}, {2, 48}, {0, 48}, {2, 48}, {0, 48}, {2, 48}});
    setPatternGroup(table, 3, 2,
                    {{0, 48}, {3, 48}, {0, 48}, {3, 48}, {0, 48}, {3, 48}, {0, 48}, {3, 48}});
    setPatternGroup(table, 3, 3, {{6, 96}, {5, 96}, {6, 96}, {5, 96}});
    setPatternGroup(table, 4, 0,
                    {{0, 48}, {3, 48}, {2, 48}, {1, 48}, {2, 48}, {3, 48}, {1, 48}, {3, 48}});
    setPatternGroup(table, 4, 1, {{5, 192}});
    setPatternGroup(table, 5, 0,
                    {{0, 48}, {3, 48}, {1, 48}, {3, 48}, {0, 48}, {3, 48}, {1, 48}, {3, 48}});
    setPatternGroup(table, 5, 1,
                    {{0, 48}, {0, 48}, {2, 48}, {0, 48}, {0, 48}, {0, 48}, {2, 48}, {0, 48}});
    setPatternGroup(table, 5, 2, {{5, 192}, {4, 192}});
    setPatternGroup(
        table, 6, 0,
        {{0, 48}, {1, 24}, {1, 24}, {1, 48}, {1, 48}, {0, 48}, {1, 48}, {0, 48}, {1, 48}});
    setPatternGroup(
        table, 6, 1,
        {{0, 48}, {2, 24}, {2, 24}, {2, 48}, {2, 48}, {0, 48}, {2, 48}, {0, 48}, {2, 48}});
    setPatternGroup(
        table, 6, 2,
        {{0, 48}, {3, 24}, {3, 24}, {3, 48}, {3, 48}, {0, 48}, {3, 48}, {0, 48}, {3, 48}});
    setPatternGroup(table, 6, 3, {{7, 192}, {7, 96}, {8, 96}});
    setPatternGroup(table, 7, 0,
                    {{0, 48}, {1, 48}, {1, 48}, {1, 48}, {0, 48}, {1, 48}, {0, 48}, {1, 48}});
    setPatternGroup(
        table, 7, 1,
        {{0, 48}, {0, 12}, {2, 36}, {2, 48}, {2, 48}, {0, 48}, {2, 48}, {0, 48}, {2, 48}});
    setPatternGroup(
        table, 7, 2,
        {{0, 48}, {0, 24}, {3, 24}, {3, 48}, {3, 48}, {0, 48}, {3, 48}, {0, 48}, {3, 48}});
    setPatternGroup(table, 7, 3, {{7, 192}, {7, 96}, {8, 96}});
    setPatternGroup(table, 8, 0, {{4, 384}});
    setPatternGroup(table, 8, 1, {{3, 384}});
    setPatternGroup(table, 8, 2, {{2, 384}});
    setPatternGroup(table, 8, 3, {{1, 384}});
    setPatternGroup(table, 9, 0, {{0, 0}, {6, 384}});
    setPatternGroup(table, 9, 1, {{0, 12}, {5, 384}});
    setPatternGroup(table, 9, 2, {{0, 24}, {4, 384}});
    setPatternGroup(table, 9, 3, {{0, 36}, {3, 384}});
    setPatternGroup(table, 9, 4, {{0, 48}, {2, 384}});
    setPatternGroup(table, 9, 5, {{0, 60}, {1, 384}});
    setPatternGroup(table, 10, 0,
                    {{0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 48},
                     {0, 24},
                     {1, 24},
                     {0, 24},
                     {1, 24},
                     {0, 24}});
    setPatternGroup(table, 10, 1,
                    {{0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 48},
                     {0, 24},
                     {2, 24},
                     {0, 24},
                     {2, 24},
                     {0, 24}});
    setPatternGroup(table, 10, 2,
                    {{0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 48},
                     {0, 24},
                     {3, 24},
                     {0, 24},
                     {3, 24},
                     {0, 24}});
    setPatternGroup(table, 10, 3,
                    {{7, 48}, {8, 48}, {7, 48}, {8, 48}, {7, 48}, {8, 48}, {7, 48}, {8, 48}});
}

struct WrittenVoicing {
    std::uint8_t code;
    std::array<std::uint8_t, 8> keys;
};

// Slots 1 to 8 of the natural chords, in the order C, D, E, F, G, A, B;
// within a root: major, seventh, minor, minor seventh.
constexpr std::array<WrittenVoicing, 28> kWrittenVoicings = {{
    {96, {76, 72, 67, 64, 60, 52, 48, 43}},   // C
    {98, {76, 72, 70, 64, 60, 52, 48, 43}},   // C7
    {100, {79, 75, 72, 67, 55, 51, 48, 43}},  // Cm
    {102, {79, 75, 70, 67, 60, 55, 48, 43}},  // Cm7
    {128, {78, 74, 69, 62, 57, 54, 50, 45}},  // D
    {130, {78, 72, 69, 62, 57, 54, 50, 45}},  // D7
    {132, {77, 74, 69, 62, 57, 53, 50, 45}},  // Dm
    {134, {74, 69, 65, 60, 57, 50, 50, 45}},  // Dm7
    {160, {76, 71, 68, 64, 59, 52, 40, 47}},  // E
    {162, {76, 71, 68, 62, 59, 52, 40, 47}},  // E7
    {164, {76, 71, 67, 64, 59, 52, 40, 47}},  // Em
    {166, {76, 71, 67, 62, 59, 52, 40, 47}},  // Em7
    {192, {77, 72, 69, 65, 57, 53, 41, 48}},  // F
    {194, {77, 72, 69, 63, 57, 53, 41, 48}},  // F7
    {196, {77, 72, 68, 65, 60, 53, 41, 48}},  // Fm
    {198, {77, 72, 68, 63, 60, 53, 41, 48}},  // Fm7
    {224, {79, 71, 67, 62, 59, 55, 43, 50}},  // G
    {226, {77, 71, 67, 62, 59, 55, 43, 50}},  // G7
    {228, {79, 74, 70, 67, 62, 55, 43, 50}},  // Gm
    {230, {79, 74, 70, 65, 62, 55, 43, 50}},  // Gm7
    {32, {76, 73, 69, 64, 57, 52, 45, 52}},   // A
    {34, {76, 73, 67, 64, 57, 52, 45, 52}},   // A7
    {36, {76, 72, 69, 64, 57, 52, 45, 52}},   // Am
    {38, {76, 72, 67, 64, 57, 52, 45, 52}},   // Am7
    {64, {78, 75, 71, 66, 59, 54, 47, 54}},   // B
    {66, {78, 71, 69, 63, 59, 54, 47, 54}},   // B7
    {68, {78, 74, 71, 66, 59, 50, 47, 54}},   // Bm
    {70, {78, 74, 69, 66, 59, 54, 47, 54}},   // Bm7
}};

}  // namespace
void fillChordPatterns(ChordPatternNameTable& names, ChordPatternTable& table) {
    fillChordPatternNames(names);
    fillChordPatternSteps(table);
    fillStyleChordPatterns(table);
}

void initChordVoicings(ChordVoicingTable& voicings) {
    constexpr int kSharpOffset = 16;
    constexpr int kFlatOffset = 8;
    for (const WrittenVoicing& row : kWrittenVoicings) {
        voicings(0, row.code) = 1;
        for (std::size_t slot = 0; slot < row.keys.size(); ++slot) {
            voicings(slot + 1, row.code) = row.keys[slot];
        }
        // The sharp and flat forms move every key a semitone; the silence marker stays 1.
        for (std::size_t slot = 0; slot < kVoicingSlots; ++slot) {
            const std::uint8_t v = voicings(slot, row.code);
            const bool isKey = v > 1;
            voicings(slot, row.code + kSharpOffset) = isKey ? static_cast<std::uint8_t>(v + 1) : v;
            voicings(slot, row.code + kFlatOffset) = isKey ? static_cast<std::uint8_t>(v - 1) : v;
        }
    }
}

}  // namespace lumora
