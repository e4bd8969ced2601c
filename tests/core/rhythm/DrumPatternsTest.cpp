/*
 * Tests check the drum pattern table that `tables()` serves. The checks cover the pattern names,
 * the lengths of each figure's groups, the keys and durations of its steps, and the empty slots
 * after the last pattern. `drums()` and `groupTotal` are shorthands used by every test. Each step
 * is read as `drums()(field, step, group, pattern)`, where field 0 is the key and field 1 is the
 * duration in units. A group is measured by summing its durations, and each group must add up to
 * its pattern's measure.
 */
#include <gtest/gtest.h>

#include "harmony/Tables.h"

namespace lumora {
namespace {

const DrumPatternTable& drums() {
    return tables().DrumPatterns;
}

int groupTotal(int pattern, int group) {
    return patternGroupTotal(drums(), pattern, group);
}

TEST(DrumPatterns, NamesListEveryPattern) {
    const auto& names = tables().DrumPatternNames;
    // `listedPatternCount` must agree with `kDrumPatternCount`, so the last listed name sits at
    // `kDrumPatternCount - 1`.
    EXPECT_EQ(listedPatternCount(names), kDrumPatternCount);
    EXPECT_EQ(names[0], "继续前一节奏");
    EXPECT_EQ(names[1], "停止");
    EXPECT_EQ(names[37], "伦巴");
    EXPECT_EQ(names[kFirstStyleDrumPattern], "流行8拍");
    EXPECT_EQ(names[kDrumPatternCount - 1], "结束");
}

TEST(DrumPatterns, EveryFigureFillsItsMeasure) {
    // Patterns 0 and 1 are left out of this length check, though the key check below covers them.
    for (int p = 2; p < kFirstStyleDrumPattern; ++p) {
        if (p >= 31 && p <= 33) {
            continue;  // three-beat names, four-beat figures: a 3/4 bar line cuts them
        }
        // Patterns 14 to 16 must total 288 units, which is three quarters of the 384 that every
        // other figure here fills.
        const int measure = (p >= 14 && p <= 16) ? 288 : 384;
        for (int g = 0; g < 2; ++g) {
            // A group with no steps has nothing to total and is passed over.
            if (patternGroupLength(drums(), p, g) > 0) {
                EXPECT_EQ(groupTotal(p, g), measure) << "pattern " << p << " group " << g;
            }
        }
        // In these figures only groups 0 and 1 may hold steps; every group from 2 up to
        // `kPatternGroups` must be empty.
        for (int g = 2; g < static_cast<int>(kPatternGroups); ++g) {
            EXPECT_EQ(patternGroupLength(drums(), p, g), 0) << p;
        }
    }
    // Patterns 31 to 33 are skipped above, yet their group 0 must still total the full 384.
    for (int p = 31; p <= 33; ++p) {
        EXPECT_EQ(groupTotal(p, 0), 384) << p;
    }
}

TEST(DrumPatterns, OnlyKnownKeysAndDurations) {
    for (int p = 0; p < kFirstStyleDrumPattern; ++p) {
        for (int g = 0; g < 2; ++g) {
            // The loop stops at each group's length, so slots past it are not checked whatever
            // they hold.
            for (int s = 0; s < patternGroupLength(drums(), p, g); ++s) {
                const int key = drums()(0, s, g, p);
                const int duration = drums()(1, s, g, p);
                // Key 0 is a step that strikes nothing, as the zero steps of pattern 3 show below.
                EXPECT_TRUE(key == 0 || key == 36 || key == 38 || key == 57 || key == 69) << p;
                // Durations are multiples of 24 from 24 to 96.
                EXPECT_TRUE(duration == 24 || duration == 48 || duration == 72 || duration == 96)
                    << p;
            }
        }
    }
}

TEST(DrumPatterns, NotableFigures) {
    // Group 1 of "快速2" strikes only on the third and seventh eighth.
    for (int s = 0; s < 8; ++s) {
        // Steps count from zero, so steps 2 and 6 are the third and seventh.
        EXPECT_EQ(drums()(0, s, 1, 3), (s == 2 || s == 6) ? 36 : 0) << s;
    }
    // Group 0 of pattern 5 has 16 steps, the most any classic figure's group 0 may have, as the
    // loop below requires.
    EXPECT_EQ(patternGroupLength(drums(), 5, 0), 16);
    for (int p = 0; p < kFirstStyleDrumPattern; ++p) {
        EXPECT_LE(patternGroupLength(drums(), p, 0), 16) << p;
    }
    // The first step of pattern 36 strikes key 36 and lasts 72 units.
    EXPECT_EQ(drums()(1, 0, 0, 36), 72);
    EXPECT_EQ(drums()(0, 0, 0, 36), 36);
}

// The style figures: grooves last their measure, fills two beats, the ending
// one beat; every key is a General MIDI percussion key.
TEST(DrumPatterns, StyleFiguresFitTheirTimeSignature) {
    struct Figure {
        int pattern;
        // The total in units that every non-empty group of the pattern must reach.
        int units;
    };
    for (const Figure f : {Figure{38, 384},
                           {39, 384},
                           {40, 384},
                           {41, 384},
                           {42, 384},
                           {43, 288},
                           {44, 288},
                           {45, 192},
                           {46, 192},
                           {47, 192},
                           {48, 192},
                           {49, 96}}) {
        // Group 0 must have steps; any other group is checked only when it has some.
        ASSERT_GT(patternGroupLength(drums(), f.pattern, 0), 0) << f.pattern;
        for (int g = 0; g < static_cast<int>(kPatternGroups); ++g) {
            if (patternGroupLength(drums(), f.pattern, g) == 0) {
                continue;
            }
            EXPECT_EQ(groupTotal(f.pattern, g), f.units)
                << "pattern " << f.pattern << " group " << g;
            for (int s = 0; s < patternGroupLength(drums(), f.pattern, g); ++s) {
                const int key = drums()(0, s, g, f.pattern);
                EXPECT_TRUE(key == 0 || (key >= 35 && key <= 81)) << f.pattern << ": " << key;
                EXPECT_GT(drums()(1, s, g, f.pattern), 0) << f.pattern;
            }
        }
    }
    // Slots from `kDrumPatternCount` up to `kDrumPatternSlots` hold no figure, so their group 0
    // must stay empty.
    for (int p = kDrumPatternCount; p < static_cast<int>(kDrumPatternSlots); ++p) {
        EXPECT_EQ(patternGroupLength(drums(), p, 0), 0) << p;
    }
}

}  // namespace
}  // namespace lumora
