#include <gtest/gtest.h>

#include "EditFixture.h"

namespace lumora {
namespace {

using Refusals = test::EditFixture;
constexpr int kMelody = 1;

TEST_F(Refusals, ARefusedWriteKeepsTheTripletGroupItHit) {
    write(kMelody, 1, 2, 3);                 // a thirty-second
    write(kMelody, 2, 3 | kFlagTriplet, 3);  // a triplet group of thirty-seconds after it
    const CellGrid before = song.ScoreGrid;
    int first = 0;
    for (int c = 1; c < song.SongHeader.EndColumn && first == 0; ++c) {
        if ((song.ScoreGrid.note(c, kMelody) & kFlagTriplet) != 0) {
            first = c;
        }
    }
    ASSERT_GT(first, 0);
    ui.messages.clear();
    write(kMelody, first, kCodeDot);  // half of a thirty-second is too short for a dot
    EXPECT_EQ(messages(), std::vector<std::string>{"该位置不能写入附点音符。"});
    EXPECT_TRUE(song.ScoreGrid == before);
}

TEST_F(Refusals, ATripletGroupTooLongForItsPlaceKeepsTheGroupThere) {
    write(kMelody, 1, 6, 0);
    write(kMelody, 7, 4 | kFlagTriplet, 1);  // triplet eighths on the last beat
    int first = 0;
    for (int c = 1; c < song.SongHeader.EndColumn && first == 0; ++c) {
        if ((song.ScoreGrid.note(c, kMelody) & kFlagTriplet) != 0) {
            first = c;
        }
    }
    ASSERT_GT(first, 0);
    const CellGrid withGroup = song.ScoreGrid;
    write(kMelody, first, 5 | kFlagTriplet, 0);  // triplet quarters need two beats
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "从该位置到该小节末的总时值小于你想输入的音符时值，所以不能输入成功！"
                              "请将输入位置向前移"});
    EXPECT_TRUE(song.ScoreGrid == withGroup);
}

TEST_F(Refusals, AMeasureAddedOnTheWayIsShown) {
    write(kMelody, 1, 6, 0);
    const int redraws = ui.redraws;
    write(kMelody, song.SongHeader.EndColumn, kCodeDot);  // a dot cannot open a measure
    EXPECT_EQ(messages(), std::vector<std::string>{"该位置不能写入附点音符。"});
    EXPECT_EQ(song.SongHeader.EndColumn, 19);
    EXPECT_EQ(ui.scrollMax, 19);
    EXPECT_GT(ui.redraws, redraws);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Refusals, LongRunsOfMarksKeepTheBarsInLine) {
    newSong(kTime34);
    write(kMelody, 1, 4, 0);
    for (int i = 0; i < 110; ++i) {
        write(kMelody, 1, kCodeSharp);  // each goes in before the note
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_EQ(song.ScoreGrid.note(111, kMelody), 4);
    EXPECT_EQ(song.ScoreGrid.note(111, 0), kCodeRest);
    write(kMelody, 115, 3, 1);  // and the measure still takes writes
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Refusals, AStrayTripletCellStopsTheWrite) {
    write(kMelody, 1, 6, 0);
    write(kMelody, 3, 4 | kFlagTriplet, 1);
    // A damaged song: one cell of the group has lost its flag.
    song.ScoreGrid.note(5, kMelody) &= static_cast<std::uint8_t>(~kFlagTriplet);
    ui.messages.clear();
    write(kMelody, 3, 7, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"你填写音符的位置不恰当！"});
}

TEST(DotTime, LongChainsOfDotsAreTimedInOnePass) {
    Song song = test::startUpSong();
    test::appendRestMeasure(song);
    for (int c = 1; c <= 60; ++c) {
        test::setCell(song, kMelody, c, kCodeDot);
    }
    EXPECT_EQ(song.Tracks[kMelody].getTime(song, 60), 0);
    test::setCell(song, kMelody, 1, 2, 0);  // a quarter before the dots
    EXPECT_EQ(song.Tracks[kMelody].getTime(song, 2), 48);
    EXPECT_EQ(song.Tracks[kMelody].getTime(song, 3), 24);
    EXPECT_EQ(song.Tracks[kMelody].getTime(song, 10), 0);  // 96 halved nine times
    EXPECT_EQ(song.Tracks[kMelody].getTime(song, 8), 1);
}

}  // namespace
}  // namespace lumora
