/*
 * Checks how a note write into one line of the score grid reshapes the measure around it. Each
 * case writes with a line, a column, a character and an optional time code. It then compares
 * slices of note and attribute bytes, the song's EndColumn, the fixture's messages and
 * test::scoreIsWhole. A refused write must leave ScoreGrid as it was and report exactly the
 * expected message. Times follow one scale: a measure of four quarters sums to 384 units, so time
 * code 0 is a quarter of 96, code 1 an eighth of 48, code 2 a sixteenth and code 3 a
 * thirty-second.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"

namespace lumora {
namespace {

using Writer = test::EditFixture;
using V = std::vector<int>;

constexpr int kMelody = 1;

TEST_F(Writer, FirstNoteExtendsAFreshSong) {
    // On a fresh song the first write adds one measure. Bars sit at columns 0 and 9, the note at
    // 1, and quarter rests at 3, 5 and 7, each followed by an empty spacing column, so EndColumn
    // becomes 10.
    write(kMelody, 1, 6, 0);
    EXPECT_EQ(song.SongHeader.EndColumn, 10);
    EXPECT_EQ(notes(kMelody, 0, 10), (V{12, 6, 0, 1, 0, 1, 0, 1, 0, 12, 0}));
    // Lines nobody wrote still get the new measure, filled with quarter rests.
    EXPECT_EQ(notes(0, 0, 9), (V{12, 1, 0, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_EQ(notes(7, 0, 9), (V{12, 1, 0, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_EQ(ui.scrollMax, 10);
    EXPECT_GE(ui.redraws, 1);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, FarBeyondTheEndAddsExactlyOneMeasure) {
    // A column far past the end still adds only one measure, and the note lands on its first beat
    // at column 1.
    write(kMelody, 500, 3, 0);
    EXPECT_EQ(song.SongHeader.EndColumn, 10);
    EXPECT_EQ(notes(kMelody, 0, 9), (V{12, 3, 0, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, EighthOnAQuarterRestLeavesAnEighthRest) {
    write(kMelody, 1, 6, 0);
    // An eighth on the quarter rest at column 3 leaves 48 units, written as an eighth rest in a
    // new column 4, so EndColumn grows from 10 to 11.
    write(kMelody, 3, 4, 1);
    EXPECT_EQ(song.SongHeader.EndColumn, 11);
    EXPECT_EQ(notes(kMelody, 0, 10), (V{12, 6, 0, 4, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_EQ(attrs(kMelody, 3, 4), (V{1, 1}));
    // Other lines keep their rests in the columns of the new moments.
    EXPECT_EQ(notes(0, 0, 10), (V{12, 1, 0, 1, 0, 0, 1, 0, 1, 0, 12}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, ThirtySecondOnAQuarterRestSplitsTheRest) {
    write(kMelody, 1, 6, 0);
    // Worked example: the thirty-second takes 12 of the rest's 96 units. The remaining 84 = 48 +
    // 24 + 12 is filled longest first with eighth, sixteenth and thirty-second rests in columns 4
    // to 6.
    write(kMelody, 3, 2, 3);
    EXPECT_EQ(notes(kMelody, 3, 6), (V{2, 1, 1, 1}));
    EXPECT_EQ(attrs(kMelody, 3, 6), (V{3, 1, 2, 3}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, QuarterOnTheLastSpacingColumnMovesLeft) {
    write(kMelody, 1, 6, 0);
    // Column 8 is the spacing column after the last rest, so the quarter is written on column 7 in
    // place of that rest.
    write(kMelody, 8, 5, 0);
    EXPECT_EQ(notes(kMelody, 0, 9), (V{12, 6, 0, 1, 0, 1, 0, 5, 0, 12}));
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, DotsTakeTheirTimeFromWhatFollows) {
    write(kMelody, 1, 6, 0);
    // Column 2 is the spacing column after the quarter at column 1.
    write(kMelody, 2, kCodeDot);
    // The dot starts on the second beat, in a column of its own after the spacing column.
    EXPECT_EQ(notes(kMelody, 0, 5), (V{12, 6, 0, kCodeDot, 1, 0}));
    // The dot borrows half of the next quarter: the note lasts 96 + 48 units and an eighth rest,
    // code 1, is left at column 4.
    EXPECT_EQ(attrs(kMelody, 4, 4), (V{1}));
    int sum = 0;
    // Sums every column between the two bars; a complete measure must give 384 units.
    for (int c = 1; c < song.SongHeader.EndColumn - 1; ++c) {
        sum += song.Tracks[kMelody].getTime(song, static_cast<std::int16_t>(c));
    }
    EXPECT_EQ(sum, 384);
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Writer, DotAfterAThirtySecondIsRefused) {
    // A thirty-second note followed by a dot must be refused with one message and no grid change.
    write(kMelody, 1, 6, 3);
    const Song before = song;
    write(kMelody, 2, kCodeDot);
    EXPECT_EQ(messages(), std::vector<std::string>{"该位置不能写入附点音符。"});
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
}

TEST_F(Writer, AccidentalsStandBeforeTheirNoteNeverBeforeABar) {
    write(kMelody, 1, 6, 0);
    const Song before = song;
    // Column 8 stands right before the bar at column 9, where an accidental has no note to
    // precede.
    write(kMelody, 8, kCodeSharp);
    EXPECT_EQ(messages(), std::vector<std::string>{"该音符不能写在小节线之前"});
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);

    // The sharp at column 1 pushes the note to column 2 and costs one column, so EndColumn grows
    // from 10 to 11.
    write(kMelody, 1, kCodeSharp);
    EXPECT_EQ(notes(kMelody, 0, 3), (V{12, kCodeSharp, 6, 0}));
    EXPECT_EQ(song.SongHeader.EndColumn, 11);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, ZeroTimeCharacterLeavesEarlierCellsAlone) {
    write(kMelody, 1, 6, 0);
    write(kMelody, 2, kCodeDot);  // 5 . 0(eighth) ...
    const V before = notes(kMelody, 0, 3);
    const V beforeAttrs = attrs(kMelody, 0, 3);
    // A tempo mark takes no time, so columns 0 to 2 keep both their note and attribute bytes.
    write(kMelody, 3, kCodeTempoMark);
    EXPECT_EQ(notes(kMelody, 0, 2), V(before.begin(), before.begin() + 3));
    EXPECT_EQ(attrs(kMelody, 0, 2), V(beforeAttrs.begin(), beforeAttrs.begin() + 3));
    EXPECT_EQ(song.ScoreGrid.note(3, kMelody), kCodeTempoMark);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, NothingIsWrittenOnBarLinesOrBeforeColumnOne) {
    write(kMelody, 1, 6, 0);
    const Song before = song;
    // Columns 9 and 0 are bar columns and both get the bar-line message; column -4 gets the
    // bad-position message instead.
    write(kMelody, 9, 3, 0);
    write(kMelody, 0, 3, 0);
    write(kMelody, -4, 3, 0);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"你不能在小节线上填写音符！", "你不能在小节线上填写音符！",
                                        "你填写音符的位置不恰当！"}));
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
    EXPECT_EQ(song.SongHeader, before.SongHeader);
}

TEST_F(Writer, TripletGroupsAreWrittenChangedAndDissolved) {
    write(kMelody, 1, 6, 0);
    // A triplet of eighths at column 3 fills columns 3 to 5 with the flagged note, each with time
    // code 1.
    write(kMelody, 3, 4 | kFlagTriplet, 1);
    EXPECT_EQ(notes(kMelody, 3, 5), (V{0x44, 0x44, 0x44}));
    EXPECT_EQ(attrs(kMelody, 3, 5), (V{1, 1, 1}));
    EXPECT_TRUE(test::scoreIsWhole(song));

    // A triplet note written inside an existing group changes only its own cell.
    write(kMelody, 4, 7 | kFlagTriplet, 1);
    EXPECT_EQ(notes(kMelody, 3, 5), (V{0x44, 0x47, 0x44}));

    // Writing a plain note into column 5 of the group must first clear the flag from every cell of
    // the line.
    write(kMelody, 5, 2, 0);  // a plain note dissolves the group first
    for (int c = 1; c < song.SongHeader.EndColumn; ++c) {
        EXPECT_EQ(song.ScoreGrid.note(c, kMelody) & kFlagTriplet, 0) << c;
    }
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, TripletQuarterGroupDoesNotFitOnTheLastBeat) {
    write(kMelody, 1, 6, 0);
    const Song before = song;
    // Column 7 holds the last quarter of the measure, and a group of triplet quarters needs more
    // than its 96 units, so the write is refused.
    write(kMelody, 7, 3 | kFlagTriplet, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "从该位置到该小节末的总时值小于你想输入的音符时值，所以不能输入成功！"
                              "请将输入位置向前移"});
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
}

TEST_F(Writer, ThirtySecondInTwoFourLosesNothing) {
    // In two-four the 84 units left after the thirty-second must still be written as rests.
    newSong(kTime24);
    write(kMelody, 1, 6, 0);
    write(kMelody, 1, 2, 3);
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_EQ(song.ScoreGrid.note(1, kMelody), 2);
}

TEST_F(Writer, ExactlyCoveredNoteKeepsTheTimeOfItsDots) {
    write(kMelody, 1, 6, 1);  // eighth 5
    write(kMelody, 2, kCodeDot);
    // The new eighth replaces the old one exactly, and the dotted time after it must still be
    // accounted for.
    write(kMelody, 1, 3, 1);  // covers the eighth exactly; its dot must not vanish
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, ShortestValuesKeepTheirTime) {
    // Time code 7 is one unit and code 5 is three; both must still sum to whole measures.
    write(kMelody, 1, 6, 7);  // one unit
    EXPECT_TRUE(test::scoreIsWhole(song));
    write(kMelody, 1, 6, 5);  // three units over the one
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Writer, GrowingPastTheGridIsRefused) {
    // Builds two rest measures by hand, then stretches the second to the column just before the
    // grid's limit.
    song.SongHeader.EndColumn = 10;
    for (int line = 0; line < kLines; ++line) {
        song.ScoreGrid.note(9, line) = kCodeBar;
    }
    test::appendRestMeasure(song);  // bars at 9 and 18
    // Pretend the song already reaches the end of the grid.
    const int end = kLastColumn - 3;
    for (int line = 0; line < kLines; ++line) {
        // Removes the bar at 18 so that the second measure runs on to the new bar at end - 1.
        song.ScoreGrid.note(18, line) = 0;
        song.ScoreGrid.note(end - 1, line) = kCodeBar;
        for (int c = 19; c < end - 1; c += 2) {
            song.ScoreGrid.note(c, line) = kCodeRest;
        }
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(end);
    const Song before = song;
    // Writing past the end needs one more measure, which no longer fits, so the header and grid
    // must stay unchanged.
    write(kMelody, end + 5, 3, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"歌曲太长，不能再增加小节。"});
    EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid);
    EXPECT_EQ(song.SongHeader.EndColumn, end);
}

TEST(TimeCodes, SplitLongestFirst) {
    // Worked examples: 84 = 48 + 24 + 12 gives codes 1, 2, 3; 192 is two quarters; 0 gives no
    // codes.
    EXPECT_EQ(splitIntoTimeCodes(84), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(splitIntoTimeCodes(96), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(splitIntoTimeCodes(95), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(splitIntoTimeCodes(192), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_TRUE(splitIntoTimeCodes(0).empty());
}

}  // namespace
}  // namespace lumora
