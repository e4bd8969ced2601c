/*
 * Checks the chord voicing table and the chord pattern table from tables() against the chord codes
 * of KeyChordCodes. The voicing tests walk all codes 0 to 255. For each code that has a voicing,
 * they check that every voiced key's pitch class is a tone getHexianYin gives for that code, and
 * they also pin some sample voicings. The pattern tests check the names list, each style figure's
 * length per group, and which patterns and groups stay empty. The small helpers let a test index
 * voicings as (slot, code) and patterns as (field, step, group, pattern).
 */
#include <gtest/gtest.h>

#include <set>

#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"

namespace lumora {
namespace {

const ChordVoicingTable& voicings() {
    return tables().ChordVoicings;
}
const ChordPatternTable& patterns() {
    return tables().ChordPatterns;
}

// Reads only slots 1 to 8, which hold the keys; slot 0 is the flag that EveryKeyIsAToneOfItsChord
// expects to be 1.
std::vector<int> voicingOf(int code) {
    std::vector<int> keys;
    for (std::size_t slot = 1; slot <= 8; ++slot) {
        keys.push_back(voicings()(slot, static_cast<std::size_t>(code)));
    }
    return keys;
}

// Scans every slot, slot 0 included, so a code counts as voiced if any slot is nonzero.
bool hasVoicing(int code) {
    for (std::size_t slot = 0; slot < kVoicingSlots; ++slot) {
        if (voicings()(slot, static_cast<std::size_t>(code)) != 0) {
            return true;
        }
    }
    return false;
}

TEST(ChordVoicings, EveryKeyIsAToneOfItsChord) {
    int withVoicing = 0;
    for (int code = 0; code < 256; ++code) {
        if (!hasVoicing(code)) {
            continue;
        }
        ++withVoicing;
        const auto c = static_cast<std::uint8_t>(code);
        std::set<int> tones;
        for (int part = 1; part <= 4; ++part) {
            // Parts 1 to 4 are root, third, fifth and seventh; a part the chord lacks gives
            // kNoNote and is skipped, so a triad leaves three pitch classes.
            if (const int key = getHexianYin(c, part); key != kNoNote) {
                tones.insert(key % 12);
            }
        }
        EXPECT_EQ(voicings()(0, static_cast<std::size_t>(code)), 1) << code;
        for (int key : voicingOf(code)) {
            EXPECT_TRUE(tones.count(key % 12)) << getHexianName(c) << " holds " << key;
        }
        // Keys end at slot 8, so every later slot must stay zero.
        for (std::size_t slot = 9; slot < kVoicingSlots; ++slot) {
            EXPECT_EQ(voicings()(slot, static_cast<std::size_t>(code)), 0);
        }
    }
    EXPECT_EQ(withVoicing, 84);
}

TEST(ChordVoicings, SharpAndFlatFormsMoveEveryKeyASemitone) {
    // Code 112 names #C: 77, 73 and 68 fold to pitch classes 5, 1 and 8, which are F, C# and G#,
    // the tones of C# major.
    EXPECT_EQ(voicingOf(112), (std::vector<int>{77, 73, 68, 65, 61, 53, 49, 44}));
    EXPECT_EQ(voicingOf(72), (std::vector<int>{77, 74, 70, 65, 58, 53, 46, 53}));
    EXPECT_EQ(voicings()(0, 112), 1);
    EXPECT_EQ(voicings()(0, 72), 1);
    EXPECT_EQ(voicingOf(134)[5], 50);
    EXPECT_EQ(voicingOf(134)[6], 50);
}

TEST(ChordVoicings, CodesWithoutAVoicingAreSilent) {
    for (int code : {0, 1, 13, 31, 97, 120, 99, 256}) {
        EXPECT_FALSE(hasVoicing(code)) << code;
    }
}

// The units that one group's steps add up to, as patternGroupTotal counts them.
int groupTotal(int pattern, int group) {
    return patternGroupTotal(patterns(), pattern, group);
}

TEST(ChordPatterns, NamesListEveryPattern) {
    const auto& names = tables().ChordPatternNames;
    EXPECT_EQ(listedPatternCount(names), kChordPatternCount);
    EXPECT_EQ(names[0], "继续前一节奏");
    EXPECT_EQ(names[1], "停止和弦");
    EXPECT_EQ(names[10], "节奏2");
    EXPECT_EQ(names[kFirstStyleChordPattern], "摇滚扫弦");
    EXPECT_EQ(names[kChordPatternCount - 1], "结束3");
}

// The style figures last exactly their measure (the ending one beat, held to
// the bar line) and sound only slots that hold keys.
TEST(ChordPatterns, StyleFiguresFitTheirTimeSignature) {
    struct Figure {
        int pattern;
        int units;
    };
    // At 96 units a beat, 384 fills 4/4, 288 fills 3/4 and 192 fills 2/4; pattern 27, the ending,
    // gets one beat.
    for (const Figure f : {Figure{11, 384},
                           {12, 288},
                           {13, 192},
                           {14, 384},
                           {15, 288},
                           {16, 192},
                           {17, 384},
                           {18, 288},
                           {19, 192},
                           {20, 288},
                           {21, 192},
                           {22, 384},
                           {23, 384},
                           {24, 384},
                           {25, 288},
                           {26, 192},
                           {27, 96}}) {
        // Group 0 must have steps, while later groups may be empty and are skipped.
        ASSERT_GT(patternGroupLength(patterns(), f.pattern, 0), 0) << f.pattern;
        for (int g = 0; g < static_cast<int>(kPatternGroups); ++g) {
            if (patternGroupLength(patterns(), f.pattern, g) == 0) {
                continue;
            }
            EXPECT_EQ(groupTotal(f.pattern, g), f.units)
                << "pattern " << f.pattern << " group " << g;
            for (int s = 0; s < patternGroupLength(patterns(), f.pattern, g); ++s) {
                // Field 0 of a step is the voicing slot it sounds, and 0 to 8 covers the flag and
                // the eight key slots.
                const int slot = patterns()(0, s, g, f.pattern);
                EXPECT_TRUE(slot >= 0 && slot <= 8) << f.pattern;
            }
        }
    }
    // Pattern slots past the listed count must stay empty.
    for (int p = kChordPatternCount; p < static_cast<int>(kChordPatternSlots); ++p) {
        EXPECT_EQ(patternGroupLength(patterns(), p, 0), 0) << p;
    }
}

TEST(ChordPatterns, FiguresCoverTheirMeasures) {
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(groupTotal(10, g), 432) << g;
    }
    EXPECT_EQ(groupTotal(10, 3), 384);
    // Patterns 2 and 4 share a shape: a 384-unit group 0 and a group 1 that is a single 192-unit
    // step on slot 5.
    for (int p : {2, 4}) {
        EXPECT_EQ(groupTotal(p, 0), 384);
        EXPECT_EQ(patternGroupLength(patterns(), p, 1), 1);
        EXPECT_EQ(patterns()(0, 0, 1, p), 5);
        EXPECT_EQ(patterns()(1, 0, 1, p), 192);
    }
    for (int p : {0, 1}) {
        for (int g = 0; g < static_cast<int>(kPatternGroups); ++g) {
            EXPECT_EQ(patternGroupLength(patterns(), p, g), 0);
        }
    }
}

TEST(ChordPatterns, FinalRollStartsTwelveUnitsApart) {
    // Group 0 opens with an empty step so its key sounds at once.
    EXPECT_EQ(patterns()(1, 0, 0, 9), 0);
    EXPECT_EQ(patternGroupLength(patterns(), 9, 0), 2);
    // Field 1 of step 0 delays each group. For example, group 3 waits 36 units and then sounds
    // slot 3 for 384, so the six keys roll in from highest slot to lowest.
    for (int g = 0; g <= 5; ++g) {
        EXPECT_EQ(patterns()(1, 0, g, 9), 12 * g) << g;
        EXPECT_EQ(patterns()(0, 1, g, 9), 6 - g) << g;
        EXPECT_EQ(patterns()(1, 1, g, 9), 384) << g;
    }
    // Group 4 is used by pattern 9 alone.
    for (int p = 0; p < static_cast<int>(kChordPatternSlots); ++p) {
        if (p != 9) {
            EXPECT_EQ(patternGroupLength(patterns(), p, 4), 0) << p;
        }
    }
}

}  // namespace
}  // namespace lumora
