#include <gtest/gtest.h>

#include "EditFixture.h"
#include "editing/EditCursor.h"
#include "editing/LineProperties.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

namespace lumora {
namespace {

// Two 4/4 measures: a 5, an eighth 3 with its eighth rest and two quarter rests
// (the eighth widens the measure: bars at 0, 10 and 19), then four quarter rests.
class Cursor : public test::EditFixture {
  protected:
    Cursor() {
        write(1, 1, 6);
        write(1, 10, 0);
        write(1, 3, 4, 1);
    }

    CursorCell move(CursorCell from, CursorMove how) { return moveEditCursor(song, from, how); }
    std::vector<int> walk(int line, int from, CursorMove how, int steps) {
        std::vector<int> seen;
        CursorCell at{line, from};
        for (int i = 0; i < steps; ++i) {
            at = move(at, how);
            seen.push_back(at.column);
        }
        return seen;
    }
};

TEST_F(Cursor, LeftAndRightStepOverCharactersAndBars) {
    ASSERT_EQ(song.SongHeader.EndColumn, 20);
    std::vector<int> expected;
    for (int c = 2; c < 19; ++c) {
        const std::uint8_t note = song.ScoreGrid.note(c, 1);
        if (note != 0 && cellCode(note) != kCodeBar) {
            expected.push_back(c);
        }
    }
    ASSERT_EQ(expected, (std::vector<int>{3, 4, 6, 8, 11, 13, 15, 17}));
    const std::vector<int> right = walk(1, 1, CursorMove::Right, static_cast<int>(expected.size()));
    EXPECT_EQ(right, expected);
    // At the last character the cursor stays.
    EXPECT_EQ(move({1, expected.back()}, CursorMove::Right).column, expected.back());
    std::vector<int> back(expected.rbegin() + 1, expected.rend());
    back.push_back(1);
    EXPECT_EQ(walk(1, expected.back(), CursorMove::Left, static_cast<int>(back.size())), back);
    EXPECT_EQ(move({1, 1}, CursorMove::Left).column, 1);

    // A line without characters follows the main melody; the chord line its own beats.
    for (int c = 0; c <= song.SongHeader.EndColumn; ++c) {
        song.ScoreGrid.note(c, 9) = 0;
    }
    EXPECT_EQ(walk(9, 1, CursorMove::Right, 2), (std::vector<int>{3, 4}));
    const CursorCell chord = move({0, 8}, CursorMove::Right);
    EXPECT_EQ(chord.line, 0);
    EXPECT_NE(song.ScoreGrid.note(chord.column, 0), 0);
    EXPECT_NE(song.ScoreGrid.note(chord.column, 0), kCodeBar);
    EXPECT_GT(chord.column, 9);
}

TEST_F(Cursor, UpDownHomeEnd) {
    EXPECT_EQ(move({1, 5}, CursorMove::Up), (CursorCell{0, 5}));
    EXPECT_EQ(move({0, 5}, CursorMove::Up), (CursorCell{0, 5}));
    EXPECT_EQ(move({19, 5}, CursorMove::Down), (CursorCell{20, 5}));
    EXPECT_EQ(move({20, 5}, CursorMove::Down), (CursorCell{20, 5}));
    const int secondBar = [&] {
        for (int c = 1; c < 20; ++c) {
            if (cellCode(song.ScoreGrid.note(c, 1)) == kCodeBar) {
                return c;
            }
        }
        return -1;
    }();
    ASSERT_GT(secondBar, 1);
    EXPECT_EQ(move({1, 4}, CursorMove::Home).column, 1);
    EXPECT_EQ(move({1, 4}, CursorMove::End).column, secondBar - 1);
    EXPECT_EQ(move({3, secondBar + 3}, CursorMove::Home).column, secondBar + 1);
    EXPECT_EQ(move({3, secondBar + 3}, CursorMove::End).column, 18);
    // Past the last bar there is no measure to go through.
    EXPECT_EQ(move({1, 19}, CursorMove::Home).column, 19);
    // Ctrl+Home and Ctrl+End: the first measure's first column and the song's end,
    // after the last bar, on the cursor's own line.
    EXPECT_EQ(move({3, 12}, CursorMove::SongStart), (CursorCell{3, 1}));
    EXPECT_EQ(move({3, 2}, CursorMove::SongEnd), (CursorCell{3, 20}));
    Song empty;
    RecordingUiHost ui;
    InitSong(empty, ui);
    EXPECT_EQ(moveEditCursor(empty, {1, 7}, CursorMove::SongStart).column, 1);
    EXPECT_EQ(moveEditCursor(empty, {1, 7}, CursorMove::SongEnd).column, 1);
}

TEST_F(Cursor, MeasureAndBeatOfAColumn) {
    struct Case {
        int column;
        MeasureBeat expected;
    };
    // Beats: the 5 (96), the eighth 3 and its rest (48 + 48), then quarters.
    const Case cases[] = {{0, {1, 1}},  {1, {1, 1}},  {3, {1, 2}}, {4, {1, 2}},
                          {19, {0, 0}}, {25, {0, 0}}, {-1, {0, 0}}};
    for (const Case& c : cases) {
        EXPECT_EQ(measureBeatOf(song, c.column), c.expected) << c.column;
    }
    int lastOfFirst = 0;
    for (int c = 1; c < 20 && cellCode(song.ScoreGrid.note(c, 1)) != kCodeBar; ++c) {
        lastOfFirst = c;
    }
    EXPECT_EQ(measureBeatOf(song, lastOfFirst).beat, 4);
    EXPECT_EQ(measureBeatOf(song, lastOfFirst + 2), (MeasureBeat{2, 1}));
    EXPECT_EQ(measureBeatOf(song, 18), (MeasureBeat{2, 4}));
}

}  // namespace
}  // namespace lumora
