/*
 * Tests how a track walks its line of the score grid: finding the bar lines around a column, the
 * time and pitch of a cell, and the next note or cell for playback. The fixture song has bar lines
 * at columns 0, 9 and 18. The cases pin down how the flag, octave and time bits are read and where
 * each scan gives up.
 */
#include <gtest/gtest.h>

#include "SongFixtures.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "playback/PlaybackState.h"

namespace lumora {
namespace {

using test::appendRestMeasure;
using test::setCell;
using test::startUpSong;

class TrackWalk : public ::testing::Test {
  protected:
    TrackWalk() : song(startUpSong()) {
        appendRestMeasure(song);  // bars at 0 and 9
        appendRestMeasure(song);  // bar at 18
    }
    const track& melody() const { return song.Tracks[kMainMelodyLine]; }
    const track& chords() const { return song.Tracks[kChordLine]; }

    Song song;
};

TEST_F(TrackWalk, MeasureBoundsInAFreshMeasure) {
    // A measure begins at its bar line and ends one column before the next one, so a bar column
    // such as 9 opens its own measure.
    EXPECT_EQ(melody().getXiaoJieBegin(song, 5), 0);
    EXPECT_EQ(melody().getXiaoJieEnd(song, 5), 8);
    EXPECT_EQ(melody().getXiaoJieBegin(song, 9), 9);
    EXPECT_EQ(melody().getXiaoJieEnd(song, 0), 8);
    EXPECT_EQ(melody().getXiaoJieEnd(song, 9), 17);
}

TEST_F(TrackWalk, MeasureEndSeesBarLinesThroughTheFlagBits) {
    setCell(song, kMainMelodyLine, 9, kCodeBar | kFlagTie);
    EXPECT_EQ(melody().getXiaoJieEnd(song, 3), 8);
    // The opening bar must be exactly 12, so the flagged bar does not open a measure.
    EXPECT_EQ(melody().getXiaoJieBegin(song, 10), 0);
}

TEST_F(TrackWalk, ScansThatFindNoBarLineStayInsideTheGrid) {
    Song empty;  // no bar line anywhere
    empty.Tracks[3].LineHao = 3;
    const track& line = empty.Tracks[3];
    // With no bar line, both scans give -1 rather than reading outside the grid. A bar in the last
    // column makes the end fall one column before it.
    EXPECT_EQ(line.getXiaoJieBegin(empty, 500), -1);
    EXPECT_EQ(line.getXiaoJieEnd(empty, 500), -1);
    EXPECT_EQ(line.getXiaoJieEnd(empty, kLastColumn), -1);
    empty.ScoreGrid.note(kLastColumn, 3) = kCodeBar;
    EXPECT_EQ(line.getXiaoJieEnd(empty, kLastColumn), kLastColumn - 1);
    EXPECT_EQ(line.getXiaoJieBegin(empty, -1), -1);
}

struct TimeCase {
    std::uint8_t note;
    std::uint8_t attr;
    int expected;
};

TEST_F(TrackWalk, MelodyTimeOfASingleCell) {
    // The low attribute bits halve the 96 of a beat: attr 3 gives 12, and attr 8 rounds down to 0.
    // A triplet takes two thirds, so attr 1 gives 32 instead of 48. Of 0x31 only the low 1 counts.
    // A dash stays at 96 whatever its attribute, and empty, bar, sharp and tempo cells take no
    // time.
    const TimeCase cases[] = {
        {2, 0, 96},
        {2, 1, 48},
        {2, 2, 24},
        {2, 3, 12},
        {2, 4, 6},
        {2, 5, 3},
        {2, 6, 2},
        {2, 7, 1},
        {2, 8, 0},
        {kCodeRest, 2, 24},
        {2 | kFlagTriplet, 1, 32},
        {2 | kFlagTriplet, 0, 64},
        {2 | kFlagTriplet, 4, 4},
        {2 | kFlagTie, 0x31, 48},  // octave bits do not count
        {kCodeDash, 3, 96},
        {0, 0, 0},
        {kCodeBar, 0, 0},
        {kCodeSharp, 0, 0},
        {kCodeTempoMark, 0, 0},
    };
    for (const TimeCase& c : cases) {
        setCell(song, kMainMelodyLine, 3, c.note, c.attr);
        EXPECT_EQ(melody().getTime(song, 3), c.expected)
            << "note " << int(c.note) << " attr " << int(c.attr);
    }
}

TEST_F(TrackWalk, DotsTakeHalfOfTheTimedCellBeforeThem) {
    setCell(song, kMainMelodyLine, 1, 5, 0);  // quarter note
    setCell(song, kMainMelodyLine, 2, kCodeDot);
    setCell(song, kMainMelodyLine, 3, kCodeDot);
    // The first dot halves the note's 96 to 48, and the second halves that dot's time again to 24.
    EXPECT_EQ(melody().getTime(song, 2), 48);
    EXPECT_EQ(melody().getTime(song, 3), 24);

    // An accidental between the note and its dot takes no time and is passed over.
    setCell(song, kMainMelodyLine, 2, kCodeSharp);
    EXPECT_EQ(melody().getTime(song, 3), 48);

    // A dot after a triplet quarter is half of that note's 64.
    setCell(song, kMainMelodyLine, 1, 5 | kFlagTriplet, 0);
    setCell(song, kMainMelodyLine, 2, kCodeDot);
    EXPECT_EQ(melody().getTime(song, 2), 32);
}

TEST_F(TrackWalk, BeatLinesCountEveryCellButBarLinesAsOneBeat) {
    // On the chord line every cell counts as a beat of 96, whether it holds a chord, the continue
    // mark or nothing; only the bar line counts 0. A drum line behaves the same way.
    setCell(song, kChordLine, 1, 96, 2);
    EXPECT_EQ(chords().getTime(song, 1), 96);
    EXPECT_EQ(chords().getTime(song, 3), 96);  // 1: no chord
    EXPECT_EQ(chords().getTime(song, 2), 96);  // empty
    EXPECT_EQ(chords().getTime(song, 9), 0);

    track drums = song.Tracks[4];
    drums.shuxing = kKindDrums;
    EXPECT_EQ(drums.getTime(song, 2), 96);
    EXPECT_EQ(drums.getTime(song, 0), 0);
}

TEST_F(TrackWalk, PitchFollowsTheOctaveDots) {
    // In these cases code 2 is key 60 and code 6 is key 67. Attribute bits 0x10 to 0x30 count
    // octaves up, and with 0x80 set they count down, so code 4 with 0xB0 is 64 − 36 = 28. A rest
    // gives 1, a bar line gives 0, and the tie flag leaves the pitch alone.
    const TimeCase cases[] = {
        {6, 0x90, 55},     {2, 0x20, 84},         {2, 0, 60},       {8, 0x10, 83},
        {kCodeRest, 0, 1}, {6 | kFlagTie, 0, 67}, {kCodeBar, 0, 0}, {4, 0xB0, 28},
    };
    for (const TimeCase& c : cases) {
        setCell(song, kMainMelodyLine, 3, c.note, c.attr);
        EXPECT_EQ(melody().getYinGao(song, 3), c.expected)
            << "note " << int(c.note) << " attr " << int(c.attr);
    }
}

TEST_F(TrackWalk, NextYinCrossesBarLines) {
    setCell(song, kMainMelodyLine, 8, kCodeSharp);
    // From 7, the sharp at 8 and the bar at 9 are passed over to reach the note at 10.
    EXPECT_EQ(melody().nextYin(song, 7), 10);
    EXPECT_EQ(melody().nextYin(song, 1), 3);
    // From the last rest of the song there is nothing left to find.
    EXPECT_EQ(melody().nextYin(song, 16), -1);
}

TEST_F(TrackWalk, NextCharRaisesPlayColumnOnlyForward) {
    PlaybackState playback;
    RecordingUiHost ui;
    // nextChar returns the next column whose note byte is set, raises PlayColumn to it and posts
    // one column-reached message. A result behind PlayColumn, like 1 on the chord line, changes
    // neither.
    EXPECT_EQ(melody().nextChar(song, 1, playback, ui), 3);
    EXPECT_EQ(playback.PlayColumn, 3);
    EXPECT_EQ(ui.columnReachedPosts, 1);

    EXPECT_EQ(chords().nextChar(song, 0, playback, ui), 1);
    EXPECT_EQ(playback.PlayColumn, 3);
    EXPECT_EQ(ui.columnReachedPosts, 1);

    // Only the note byte counts: an attribute alone is passed over.
    setCell(song, kMainMelodyLine, 4, 0, 5);
    EXPECT_EQ(melody().nextChar(song, 3, playback, ui), 5);
}

TEST_F(TrackWalk, NextCharGivesUpPastTheEndOrAfterALongGap) {
    PlaybackState playback;
    RecordingUiHost ui;
    // The song ends at column 18; nothing follows up to EndColumn + 10.
    EXPECT_EQ(melody().nextChar(song, 18, playback, ui), -1);
    setCell(song, kMainMelodyLine, song.SongHeader.EndColumn + 10, 2);
    EXPECT_EQ(melody().nextChar(song, 18, playback, ui), song.SongHeader.EndColumn + 10);
    setCell(song, kMainMelodyLine, song.SongHeader.EndColumn + 10, 0);

    // 101 empty columns are too many, even inside a long song.
    song.SongHeader.EndColumn = 2000;
    setCell(song, kMainMelodyLine, 19 + 100, 2);
    // From 18, columns 19 to 118 are 100 empty ones, which is allowed. Moving the note to 120
    // makes 101 empty columns, and the scan gives -1.
    EXPECT_EQ(melody().nextChar(song, 18, playback, ui), 119);
    setCell(song, kMainMelodyLine, 119, 0);
    setCell(song, kMainMelodyLine, 120, 2);
    EXPECT_EQ(melody().nextChar(song, 18, playback, ui), -1);

    song.SongHeader.EndColumn = kLastColumn;
    EXPECT_EQ(melody().nextChar(song, kLastColumn, playback, ui), -1);
}

TEST_F(TrackWalk, MGetnextWalksCellByCell) {
    song.ScanColumn[kMainMelodyLine] = 0;
    setCell(song, kMainMelodyLine, 4, 0, 1);  // an attribute byte alone makes a cell non-empty
    Song& s = song;
    EXPECT_EQ(melody().MGetnext(s), 0);
    EXPECT_EQ(melody().MGetnext(s), 1);
    EXPECT_EQ(melody().MGetnext(s), 3);
    EXPECT_EQ(melody().MGetnext(s), 4);
    EXPECT_EQ(song.ScanColumn[kMainMelodyLine], 5);
}

TEST_F(TrackWalk, MGetnextGivesUpAfter101EmptyColumns) {
    song.ScanColumn[kMainMelodyLine] = 19;
    EXPECT_EQ(melody().MGetnext(song), -1);
    // Giving up leaves ScanColumn after the 101 empty columns it passed. A note in the last column
    // is not returned, and the scan stops at kLastColumn.
    EXPECT_EQ(song.ScanColumn[kMainMelodyLine], 19 + 101);

    song.ScanColumn[kMainMelodyLine] = kLastColumn - 1;
    setCell(song, kMainMelodyLine, kLastColumn, 2);
    EXPECT_EQ(melody().MGetnext(song), -1);
    EXPECT_EQ(song.ScanColumn[kMainMelodyLine], kLastColumn);
}

TEST(TimeRounding, HalvingRoundsHalvesToEven) {
    // Exact halves round to even: the sixth halving lands on 1.5, which becomes 2. Triplet time is
    // two thirds, so 3 gives 2, and 2 gives 1.33, which becomes 1.
    const int expected[] = {96, 48, 24, 12, 6, 3, 2, 1, 0, 0};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(halvedTime(96, n), expected[n]) << n;
    }
    const int triplets[][2] = {{96, 64}, {48, 32}, {24, 16}, {12, 8}, {6, 4}, {3, 2}, {2, 1}};
    for (const auto& t : triplets) {
        EXPECT_EQ(tripletTime(t[0]), t[1]) << t[0];
    }
}

}  // namespace
}  // namespace lumora
