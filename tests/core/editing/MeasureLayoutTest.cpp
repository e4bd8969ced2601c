/*
 * Tests for RelayoutMeasure and FullWidthSpaces, using the song, ctx, ui and playback that
 * EditFixture supplies. Each layout test builds measures with appendRestMeasure or setCell, then
 * calls RelayoutMeasure with a measure's opening bar column and the column just before its closing
 * bar. It then reads back note rows with notes(line, from, to) and checks the end column, the
 * scroll limit, the lyric strings and test::scoreIsWhole.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "editing/MeasureLayout.h"

namespace lumora {
namespace {

using Layout = test::EditFixture;
using V = std::vector<int>;

TEST_F(Layout, NotesThatBeginTogetherShareAColumn) {
    test::appendRestMeasure(song);  // bars at 0 and 9
    test::appendRestMeasure(song);  // bar at 18
    test::setCell(song, 3, 12, 5, 0);
    const int line = 1;
    for (int c = 1; c <= 8; ++c) {
        test::setCell(song, line, c, 0, 0);
    }
    test::setCell(song, line, 1, 6, 0);          // 5, a quarter
    test::setCell(song, line, 3, 4, 1);          // 3, an eighth
    test::setCell(song, line, 4, 3, 1);          // 2, an eighth
    test::setCell(song, line, 5, 2, 0);          // 1, a quarter
    test::setCell(song, line, 7, kCodeDash, 0);  // dash
    song.Tracks[5].shuxing = kKindLyrics;
    song.Tracks[5].geci = U"ABCDEFGHIJKLMNOPQRS";
    playback.TrackPlayState.fill(0);

    ASSERT_TRUE(RelayoutMeasure(ctx, 0, 8));
    EXPECT_EQ(notes(line, 0, 10), (V{12, 6, 0, 4, 3, 0, 2, 0, kCodeDash, 0, 12}));
    EXPECT_EQ(notes(7, 0, 10), (V{12, 1, 0, 1, 0, 0, 1, 0, 1, 0, 12}));
    EXPECT_EQ(song.SongHeader.EndColumn, 20);
    EXPECT_EQ(ui.scrollMax, 20);
    // The next measure moved right by one column on every line.
    EXPECT_EQ(song.ScoreGrid.note(13, 3), 5);
    EXPECT_EQ(song.ScoreGrid.note(19, 0), kCodeBar);
    // A full-width space is inserted at index 9, where the new column went; the text before and
    // after keeps its order.
    EXPECT_EQ(song.Tracks[5].geci, U"ABCDEFGHI\u3000JKLMNOPQRS");
    EXPECT_EQ(song.Tracks[0].geci, U"｜\u3000");  // short strings just grow
    for (int l = 0; l < kLines; ++l) {
        // The play state was filled with 0 above, so -1 here can only come from RelayoutMeasure.
        EXPECT_EQ(playback.TrackPlayState[static_cast<std::size_t>(l)], -1);
        // The walk read past the closing bar into the next measure.
        EXPECT_GT(song.ScanColumn[static_cast<std::size_t>(l)], 9);
    }
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(Layout, AMeasureLaidOutAlreadyStaysPut) {
    test::appendRestMeasure(song);
    test::appendRestMeasure(song);
    const CellGrid before = song.ScoreGrid;
    song.Tracks[4].shuxing = kKindLyrics;
    song.Tracks[4].geci = U"0123456789abcdefghi";
    // Columns 9 and 17 bound the second rest measure, which is already evenly laid out, so the
    // grid, end column and lyrics must come back unchanged.
    ASSERT_TRUE(RelayoutMeasure(ctx, 9, 17));
    EXPECT_TRUE(song.ScoreGrid == before);
    EXPECT_EQ(song.SongHeader.EndColumn, 19);
    EXPECT_EQ(song.Tracks[4].geci, U"0123456789abcdefghi");
}

TEST_F(Layout, AWideMeasureShrinksAndTheLyricsFollow) {
    // Bars at 0 and 12 with the rests spread out.
    for (int l = 0; l < kLines; ++l) {
        for (int c : {1, 4, 7, 10}) {
            test::setCell(song, l, c, kCodeRest);
        }
        test::setCell(song, l, 12, kCodeBar);
        test::setCell(song, l, 13, 2);
        test::setCell(song, l, 15, kCodeRest, 1);
        test::setCell(song, l, 16, kCodeRest, 1);
        test::setCell(song, l, 18, kCodeRest);
        test::setCell(song, l, 20, kCodeRest);
        test::setCell(song, l, 21, kCodeBar);
    }
    song.SongHeader.EndColumn = 22;
    song.Tracks[6].shuxing = kKindLyrics;
    song.Tracks[6].geci = U"ABCDEFGHIJKLMNOPQRSTUV";

    // The four rests at columns 1, 4, 7 and 10 close up to 1, 3, 5 and 7, so the bar moves from 12
    // to 9 and the end from 22 to 19.
    ASSERT_TRUE(RelayoutMeasure(ctx, 0, 11));
    EXPECT_EQ(notes(2, 0, 9), (V{12, 1, 0, 1, 0, 1, 0, 1, 0, 12}));
    EXPECT_EQ(song.SongHeader.EndColumn, 19);
    EXPECT_EQ(notes(2, 9, 18), (V{12, 2, 0, 1, 1, 0, 1, 0, 1, 12}));
    // The three columns left behind by the shift must be cleared, not keep stale cells.
    for (int c = 19; c <= 21; ++c) {
        EXPECT_TRUE(song.ScoreGrid.isEmpty(c, 2)) << c;
    }
    // Characters of the removed columns at the measure's end are gone.
    EXPECT_EQ(song.Tracks[6].geci, U"ABCDEFGHIMNOPQRSTUV");
}

// FullWidthSpaces returns one U+3000 per count, and an empty string for zero or negative counts.
TEST(FullWidthSpaces, CountsCharacters) {
    EXPECT_EQ(FullWidthSpaces(3), U"\u3000\u3000\u3000");
    EXPECT_EQ(FullWidthSpaces(0), U"");
    EXPECT_EQ(FullWidthSpaces(-2), U"");
}

}  // namespace
}  // namespace lumora
