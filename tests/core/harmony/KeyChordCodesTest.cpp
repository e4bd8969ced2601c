#include <gtest/gtest.h>

#include "SongFixtures.h"
#include "harmony/KeyChordCodes.h"

namespace lumora {
namespace {

TEST(ChordCodes, Names) {
    // 96 and 97 both name C, so bit 0 does not change the name; 120 shows both accidentals in its
    // name.
    const std::pair<int, const char*> cases[] = {
        {96, "C"}, {36, "Am"}, {226, "G7"}, {102, "Cm7"}, {114, "#C7"}, {78, "bBm7"},
        {1, "."},  {0, "@"},   {13, "b@m"}, {120, "#bC"}, {97, "C"},    {72, "bB"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(getHexianName(static_cast<std::uint8_t>(code)), name) << code;
    }
}

TEST(ChordCodes, ChordTones) {
    struct Case {
        int code;
        int root, third, fifth, seventh;
    };
    // A chord without a seventh gives 1 for part 4.
    const Case cases[] = {
        {96, 60, 64, 67, 1},    // C
        {224, 55, 59, 62, 1},   // G sounds below C
        {226, 55, 59, 62, 65},  // G7
        {36, 57, 60, 64, 1},    // Am
        {120, 60, 64, 67, 1},   // sharp and flat together: natural root
        {72, 58, 62, 65, 1},    // bB
    };
    for (const Case& c : cases) {
        const auto code = static_cast<std::uint8_t>(c.code);
        EXPECT_EQ(getHexianYin(code, 1), c.root) << c.code;
        EXPECT_EQ(getHexianYin(code, 2), c.third) << c.code;
        EXPECT_EQ(getHexianYin(code, 3), c.fifth) << c.code;
        EXPECT_EQ(getHexianYin(code, 4), c.seventh) << c.code;
        // Parts outside 1 to 4, such as 0 and 9, fall back to the root.
        EXPECT_EQ(getHexianYin(code, 0), c.root) << c.code;
        EXPECT_EQ(getHexianYin(code, 9), c.root) << c.code;
    }
    // F#7: F (65) raised, its seventh the highest tone any chord gives.
    EXPECT_EQ(getHexianYin(0xD2, 1), 66);
    EXPECT_EQ(getHexianYin(0xD2, 4), 76);
    // Codes below 32 are not chords: every part, 0 to 5, gives 1.
    for (int code = 0; code < 32; ++code) {
        for (int part = 0; part <= 5; ++part) {
            EXPECT_EQ(getHexianYin(static_cast<std::uint8_t>(code), part), 1);
        }
    }
}

TEST(KeyCodes, NamesAndOffsets) {
    // shift: what the melody players add, folded so that from #F up a melody sounds lower.
    const struct {
        int code;
        const char* name;
        int offset;
        int shift;
    } cases[] = {
        {3, "C", 0, 0},       {0x16, "#F", 6, -6}, {0x22, "bB", 10, -2}, {0x25, "bE", 3, 3},
        {0x23, "bC", -1, -1}, {0x12, "#B", 12, 0}, {1, "A", 9, -3},      {7, "G", 7, -5},
        {6, "F", 5, 5},       {0x33, "C", 0, 0},   {0x40, "@", 0, 0},    {0x29, "bI", -1, -1},
    };
    for (const auto& c : cases) {
        const auto code = static_cast<std::uint8_t>(c.code);
        EXPECT_EQ(getDiaoName(code), c.name) << c.code;
        EXPECT_EQ(getDiaoOffset(code), c.offset) << c.code;
        EXPECT_EQ(melodyKeyShift(code), c.shift) << c.code;
    }
    // Lookup is case-sensitive: "c" fails like the unknown "H", and both give -1.
    EXPECT_EQ(diaoFromName("#F"), 0x16);
    EXPECT_EQ(diaoFromName("bB"), 0x22);
    EXPECT_EQ(diaoFromName("C"), 3);
    EXPECT_EQ(diaoFromName("H"), -1);
    EXPECT_EQ(diaoFromName("c"), -1);
}

TEST(ChordCodes, TransposeSpellsWithTheTargetAccidentals) {
    // The second argument is semitones upward, so Cm7 moved by 10 lands on bBm7; the flag chooses
    // a sharp or a flat spelling, and a move of 0 only respells.
    EXPECT_EQ(transposeHexian(96, 1, true), 112);    // C -> #C
    EXPECT_EQ(transposeHexian(96, 1, false), 136);   // C -> bD
    EXPECT_EQ(transposeHexian(102, 10, false), 78);  // Cm7 -> bBm7
    EXPECT_EQ(transposeHexian(97, 0, true), 97);     // bit 0 carries over
    EXPECT_EQ(transposeHexian(0xB0, 0, true), 192);  // E sharp becomes F
    EXPECT_EQ(transposeHexian(112, 0, false), 136);  // #C respelled as bD
}

TEST(ChordCodes, TransposeLineMovesOnlyChordsOfLineZero) {
    Song song = test::startUpSong();
    test::appendRestMeasure(song);
    // The attribute bytes are set to i + 2 so the test can check that transposing leaves them
    // untouched.
    const std::uint8_t before[] = {96, 192, 224, 36};
    const std::uint8_t toD[] = {128, 224, 32, 68};
    const std::uint8_t toBb[] = {72, 168, 192, 228};
    for (int i = 0; i < 4; ++i) {
        test::setCell(song, 0, 1 + 2 * i, before[i], static_cast<std::uint8_t>(i + 2));
    }
    // Value 30 is below the chord codes, so it must stay as it is.
    test::setCell(song, 0, 2, 30, 0);
    test::setCell(song, 1, 1, 96, 0);

    Song inD = song;
    transposeHexianLine(inD.ScoreGrid, inD.SongHeader.EndColumn, 3, 4);
    Song inBb = song;
    transposeHexianLine(inBb.ScoreGrid, inBb.SongHeader.EndColumn, 3, 0x22);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inD.ScoreGrid.note(1 + 2 * i, 0), toD[i]) << i;
        EXPECT_EQ(inBb.ScoreGrid.note(1 + 2 * i, 0), toBb[i]) << i;
        EXPECT_EQ(inD.ScoreGrid.attr(1 + 2 * i, 0), i + 2);
    }
    EXPECT_EQ(inD.ScoreGrid.note(2, 0), 30);
    EXPECT_EQ(inD.ScoreGrid.note(9, 0), kCodeBar);
    EXPECT_EQ(inD.ScoreGrid.note(1, 1), 96);

    // #F to bG is no move at all, yet the chords are spelled anew.
    Song fSharp = song;
    // The chord is #C; the key changes from 0x16 (#F) to 0x27, and the expected 136 is bD.
    test::setCell(fSharp, 0, 1, 112);
    transposeHexianLine(fSharp.ScoreGrid, fSharp.SongHeader.EndColumn, 0x16, 0x27);
    EXPECT_EQ(fSharp.ScoreGrid.note(1, 0), 136);
}

TEST(ChordCodes, TransposeLineStopsAtTheEndColumn) {
    Song song = test::startUpSong();
    test::setCell(song, 0, 5, 96);
    test::setCell(song, 0, 6, 96);
    // End column 5 is inclusive: column 5 moves from C (96) to 128, as toD[0] does, while column 6
    // keeps 96.
    transposeHexianLine(song.ScoreGrid, 5, 3, 4);
    EXPECT_EQ(song.ScoreGrid.note(5, 0), 128);
    EXPECT_EQ(song.ScoreGrid.note(6, 0), 96);
}

}  // namespace
}  // namespace lumora
