/*
 * Tests measure-level editing on a five-measure song built by the MeasureEdit fixture: finding
 * measures by their bar columns, copying a range into a MeasureBlock, and inserting, deleting and
 * replacing measures through an EditContext. Each edit is checked for the cells it moves, the
 * lyrics lines it keeps at EndColumn + 1 characters, the ties it clears when their target measure
 * goes, the play and resume columns it shifts, and what it reports to the UI. A refused edit must
 * return its MeasureEditResult, post only the expected messages and leave the song and redraw
 * count untouched. No edit may push the song past kLastColumn. Most checks compare copyMeasures
 * results rather than raw columns.
 */
#include "editing/MeasureEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/LineProperties.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "editing/SongHistory.h"

namespace lumora {
namespace {

constexpr int kSecondMelody = 2;
constexpr int kDrumLine = 3;
constexpr int kLyricsLine = 4;
constexpr int kMeasures = 5;

// Note byte for a degree, one more than the degree: degrees 0 to 7 give 1 to 8, the range the
// dash-only test treats as notes and rests, and degree(5) is 6.
std::uint8_t degree(int d) {
    return static_cast<std::uint8_t>(d + 1);
}

::testing::AssertionResult sameSong(const Song& a, const Song& b) {
    // Cells are scanned only when the grids differ, reporting the first difference column by
    // column, and line by line within each column.
    if (!(a.ScoreGrid == b.ScoreGrid)) {
        for (int col = 0; col < kColumns; ++col) {
            for (int line = 0; line < kLines; ++line) {
                if (a.ScoreGrid.cell(col, line) != b.ScoreGrid.cell(col, line)) {
                    return ::testing::AssertionFailure()
                           << "the grids differ first at line " << line << " column " << col;
                }
            }
        }
    }
    if (!(a.SongHeader == b.SongHeader)) {
        return ::testing::AssertionFailure() << "the headers differ";
    }
    // Compared line by line so the failure names the line.
    for (std::size_t i = 0; i < kLines; ++i) {
        if (!(a.Tracks[i] == b.Tracks[i])) {
            return ::testing::AssertionFailure() << "line " << i << " differs";
        }
    }
    // ScanColumn is part of the comparison, so two songs must have equal scan columns to match.
    if (a.ScanColumn != b.ScanColumn || a.CurrentFileName != b.CurrentFileName ||
        a.Caption != b.Caption) {
        return ::testing::AssertionFailure() << "the scan columns or the names differ";
    }
    return ::testing::AssertionSuccess();
}

// Five measures of quarters on the main melody, written as the editor writes
// them, with a second melody, a drum line and a lyrics line beside them:
// measure 2 starts with two eighths and carries lyrics, measure 3 starts with
// a triplet group, and the last note of measure 1 is tied into measure 2.
class MeasureEdit : public test::EditFixture {
  protected:
    void SetUp() override {
        setLineKind(ctx, kSecondMelody, kKindMelody);
        setLineKind(ctx, kDrumLine, kKindDrums);
        setLineKind(ctx, kLyricsLine, kKindLyrics);
        // Quarter-note degrees for each measure; the first measure is 1 3 5 3.
        const int degrees[kMeasures][4] = {
            {1, 3, 5, 3}, {4, 6, 1, 6}, {5, 7, 2, 5}, {6, 1, 3, 6}, {5, 3, 2, 1}};
        for (const auto& measure : degrees) {
            // The first write at EndColumn adds the measure, a quarter per two columns.
            const int start = song.SongHeader.EndColumn;
            for (int beat = 0; beat < 4; ++beat) {
                write(1, start + 2 * beat, degree(measure[beat]));
            }
        }
        // Attribute 1 makes an eighth in the second column of measure 2, so its first beat becomes
        // two eighths.
        write(1, bar(2) + 1, degree(2), 1);
        // The same eighth in measure 3, carrying the triplet flag that begins its triplet group.
        write(1, bar(3) + 1, static_cast<std::uint8_t>(degree(6) | kFlagTriplet), 1);
        // The second melody gets two notes in measure 4, and the first is tied below.
        write(kSecondMelody, bar(4) + 1, degree(3));
        write(kSecondMelody, bar(4) + 3, degree(4), 1);
        // Ties the last main-melody note of measure 1 into measure 2, and of measure 3 into
        // measure 4; the deletion tests clear or keep these ties.
        tie(1, lastCellBefore(1, bar(2)));
        tie(1, lastCellBefore(1, bar(4)));
        tie(kSecondMelody, bar(4) + 1);

        // Types four characters into the first columns of measure 2 on the lyrics line.
        const auto box = openLyricBox(song, kLyricsLine, kLyricsLine, bar(2) + 1);
        ASSERT_TRUE(box);
        closeLyricBox(song, *box, U"小河流水", ui);
        // A chord whose byte has the bit of the tie flag, and a drum pattern.
        song.ScoreGrid.note(lastCellBefore(0, bar(2)), 0) = 96;
        song.ScoreGrid.attr(bar(3) + 1, kDrumLine) = 7;

        // Pins the starting state, so a later failure comes from the edit under test. Clearing
        // messages lets each test see only its own.
        ASSERT_EQ(measureCount(song), kMeasures);
        ASSERT_TRUE(test::scoreIsWhole(song));
        ASSERT_TRUE(test::savedSongOpens(song));
        ui.messages.clear();
    }

    // The opening bar of measure m (the closing one of measure m - 1).
    int bar(int m) const { return barColumns(song)[static_cast<std::size_t>(m - 1)]; }

    // Scans left from col - 1; returns -1 when the line holds nothing before col.
    int lastCellBefore(int line, int col) const {
        for (int c = col - 1; c >= 0; --c) {
            if (!song.ScoreGrid.isEmpty(c, line)) {
                return c;
            }
        }
        return -1;
    }

    // Applies the tie tool at the cursor as a click would, then requires the note byte to carry
    // kFlagTie.
    void tie(int line, int col) {
        EditState state;
        clickTool(state, "YLianYin");
        state.CursorRow = static_cast<std::int16_t>(line);
        state.CursorColumn = static_cast<std::int16_t>(col);
        ApplyTool(ctx, state, ScrollPosition{});
        ASSERT_NE(song.ScoreGrid.note(col, line) & kFlagTie, 0);
    }

    MeasureBlock copy(int first, int last) const {
        // A refused range records a failure and yields an empty block, so the test's later
        // comparisons still run.
        const auto block = copyMeasures(song, {first, last});
        EXPECT_TRUE(block.has_value()) << first << ".." << last;
        return block.value_or(MeasureBlock{});
    }

    ::testing::AssertionResult lyricsFit() const {
        // Every lyrics line must have one character per column from 0 through EndColumn, EndColumn
        // + 1 in all.
        for (const track& t : song.Tracks) {
            if (t.shuxing == kKindLyrics &&
                t.geci.size() != static_cast<std::size_t>(song.SongHeader.EndColumn) + 1) {
                return ::testing::AssertionFailure()
                       << "line " << t.LineHao << " has " << t.geci.size() << " lyrics for end "
                       << song.SongHeader.EndColumn;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(MeasureEdit, MeasuresAreFoundByTheirBars) {
    const std::vector<std::int16_t> bars = barColumns(song);
    // Five measures have six bars: the opening one at column 0 and the closing one at EndColumn -
    // 1.
    ASSERT_EQ(bars.size(), kMeasures + 1u);
    EXPECT_EQ(bars.front(), 0);
    EXPECT_EQ(bars.back(), song.SongHeader.EndColumn - 1);

    // A bar column belongs to the measure it opens. The last closing bar, columns from EndColumn
    // on, and columns outside the grid give 0.
    const struct {
        int col;
        int measure;
    } cases[] = {{0, 1},
                 {bar(2) - 1, 1},
                 {bar(2), 2},
                 {bar(2) + 1, 2},
                 {bar(5) + 1, 5},
                 {bar(6), 0},
                 {song.SongHeader.EndColumn, 0},
                 {-1, 0},
                 {kColumns, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(measureAt(song, c.col), c.measure) << "column " << c.col;
    }

    // Valid only for 1 <= first <= last <= measureCount; each invalid range is also refused by
    // copyMeasures.
    EXPECT_TRUE(isMeasureRange(song, {1, kMeasures}));
    EXPECT_TRUE(isMeasureRange(song, {3, 3}));
    for (const MeasureRange range : {MeasureRange{0, 1}, MeasureRange{2, 1},
                                     MeasureRange{1, kMeasures + 1}, MeasureRange{6, 6}}) {
        EXPECT_FALSE(isMeasureRange(song, range)) << range.first << ".." << range.last;
        EXPECT_FALSE(copyMeasures(song, range).has_value()) << range.first << ".." << range.last;
    }

    // A fresh song has just its opening bar at column 0 and no measure.
    newSong(kTime34);
    EXPECT_EQ(barColumns(song), std::vector<std::int16_t>{0});
    EXPECT_EQ(measureCount(song), 0);
    EXPECT_EQ(measureAt(song, 0), 0);
    EXPECT_FALSE(isMeasureRange(song, {1, 1}));
}

TEST_F(MeasureEdit, CopyTakesTheColumnsAfterTheOpeningBarThroughTheClosingOne) {
    const MeasureBlock block = copy(2, 3);
    const int from = bar(2) + 1;
    // The block runs from the column after bar(2) through bar(4), so it is bar(4) - bar(2) wide
    // and ends on a bar.
    ASSERT_EQ(block.width, bar(4) - bar(2));
    EXPECT_EQ(block.measures, 2);
    EXPECT_EQ(block.TimeSignature, kTime44);
    for (int col = 0; col < block.width; ++col) {
        for (int line = 0; line < kLines; ++line) {
            ASSERT_EQ(block.cell(col, line), song.ScoreGrid.cell(from + col, line))
                << "line " << line << " column " << from + col;
        }
    }
    // The bar between the two copied measures lies bar(3) - from columns into the block.
    EXPECT_EQ(block.cell(bar(3) - from, kMainMelodyLine).note, kCodeBar);
    EXPECT_EQ(block.lyrics[kLyricsLine].substr(0, 4), U"小河流水");
    // Only the lyrics line has text, cut to the block's width.
    EXPECT_EQ(block.lyrics[kLyricsLine].size(), static_cast<std::size_t>(block.width));
    for (int line : {0, 1, kSecondMelody, kDrumLine, 5}) {
        EXPECT_TRUE(block.lyrics[static_cast<std::size_t>(line)].empty()) << "line " << line;
    }

    // Lyrics of an older file may end early; the block is filled up.
    song.Tracks[kLyricsLine].geci.resize(static_cast<std::size_t>(bar(2) + 3));
    EXPECT_EQ(copy(2, 3).lyrics[kLyricsLine], U"小河" + FullWidthSpaces(block.width - 2));
}

// A paste before the first measure, in the middle and after the last.
class PasteAt : public MeasureEdit, public ::testing::WithParamInterface<int> {};

TEST_P(PasteAt, ReproducesTheMeasuresCellForCell) {
    const int before = GetParam();
    const Song original = song;
    const MeasureBlock block = copy(2, 3);
    const int end = song.SongHeader.EndColumn;
    // Values the insert must reset: -1 for each track's play state and 0 for each scan column,
    // checked at the end.
    playback.TrackPlayState.fill(0);
    song.ScanColumn.fill(7);

    // The block becomes measures before and before + 1; everything from the old measure `before`
    // moves two places on.
    ASSERT_EQ(insertMeasures(ctx, before, block), MeasureEditResult::Done);

    EXPECT_EQ(song.SongHeader.EndColumn, end + block.width);
    ASSERT_EQ(measureCount(song), kMeasures + 2);
    EXPECT_EQ(copy(before, before + 1), block);
    if (before > 1) {
        EXPECT_EQ(copy(1, before - 1), copyMeasures(original, {1, before - 1}));
    }
    if (before <= kMeasures) {
        EXPECT_EQ(copy(before + 2, kMeasures + 2), copyMeasures(original, {before, kMeasures}));
    }
    // The lyrics of the copied measure 2 now start right after the opening bar of the pasted
    // block.
    const std::size_t lyric = static_cast<std::size_t>(bar(before)) + 1;
    EXPECT_EQ(song.Tracks[kLyricsLine].geci.substr(lyric, 4), U"小河流水");
    EXPECT_TRUE(lyricsFit());
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(test::savedSongOpens(song));

    // A successful insert posts no message, sets scrollMax to the new EndColumn and redraws at
    // least once.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.scrollMax, song.SongHeader.EndColumn);
    EXPECT_GT(ui.redraws, 0);
    for (std::size_t i = 0; i < kLines; ++i) {
        EXPECT_EQ(playback.TrackPlayState[i], -1);
        EXPECT_EQ(song.ScanColumn[i], 0);
    }
}

// Before the first measure, in the middle, and after the last (kMeasures + 1 appends).
INSTANTIATE_TEST_SUITE_P(Places, PasteAt, ::testing::Values(1, 3, kMeasures + 1));

TEST_F(MeasureEdit, PasteIntoALineThatBecameLyricsFillsItsColumns) {
    const MeasureBlock block = copy(1, 1);
    setLineKind(ctx, 6, kKindLyrics);
    ASSERT_EQ(insertMeasures(ctx, 2, block), MeasureEditResult::Done);
    EXPECT_EQ(song.Tracks[6].geci, FullWidthSpaces(song.SongHeader.EndColumn + 1));
    EXPECT_TRUE(lyricsFit());
}

// Lines set up otherwise where the block is pasted (another window's song, or
// a kind changed since the copy): a drum line's beats on a melody line would
// not add up to the measure, nor a melody's notes on a drum line.
TEST_F(MeasureEdit, LinesOfTheOtherTimingRuleGetEmptyMeasures) {
    // Measures 2 to 4 contain both the drum pattern and the second melody's notes.
    const MeasureBlock block = copy(2, 4);
    ASSERT_TRUE(block.beatLines[kDrumLine]);
    ASSERT_FALSE(block.beatLines[kSecondMelody]);
    // Swaps the two kinds, so each copied line lands on a line that times its cells the other way.
    setLineKind(ctx, kDrumLine, kKindMelody);
    setLineKind(ctx, kSecondMelody, kKindDrums);
    ASSERT_EQ(insertMeasures(ctx, kMeasures + 1, block), MeasureEditResult::Done);
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(test::savedSongOpens(song));
    ASSERT_EQ(measureCount(song), kMeasures + 3);
    for (const int line : {kDrumLine, kSecondMelody}) {
        // Across the three pasted measures, the swapped lines hold only empty cells, plain rests
        // or bars.
        for (int col = bar(kMeasures + 1) + 1; col < bar(kMeasures + 4); ++col) {
            const Cell cell = song.ScoreGrid.cell(col, line);
            EXPECT_TRUE(cell.empty() || cell == (Cell{kCodeRest, 0}) || cell.note == kCodeBar)
                << "line " << line << " column " << col;
        }
    }
    // Lines of the same rule keep their characters in order; the measures may
    // close up where an emptied line needed room.
    for (const int line : {0, 1}) {
        std::vector<Cell> pasted;
        std::vector<Cell> copied;
        // The range includes the closing bar, as the block does. Comparing only non-empty cells
        // allows columns to have moved where the paste closed up the measures.
        for (int col = bar(kMeasures + 1) + 1; col <= bar(kMeasures + 4); ++col) {
            if (!song.ScoreGrid.isEmpty(col, line)) {
                pasted.push_back(song.ScoreGrid.cell(col, line));
            }
        }
        for (int col = 0; col < block.width; ++col) {
            if (!block.cell(col, line).empty()) {
                copied.push_back(block.cell(col, line));
            }
        }
        EXPECT_EQ(pasted, copied) << "line " << line;
    }

    // Replacing measures goes the same way.
    ASSERT_EQ(replaceMeasures(ctx, {1, 1}, block), MeasureEditResult::Done);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

TEST_F(MeasureEdit, ShortLyricsOfAnOlderFileAreFilledUpFirst) {
    const MeasureBlock block = copy(2, 2);
    std::u32string& geci = song.Tracks[kLyricsLine].geci;
    // Cuts the lyrics to two characters past bar(2) before inserting. The insert must still leave
    // every lyrics line at EndColumn + 1 and put the words in the pasted measure.
    geci.resize(static_cast<std::size_t>(bar(2) + 3));
    ASSERT_EQ(insertMeasures(ctx, kMeasures + 1, block), MeasureEditResult::Done);
    EXPECT_TRUE(lyricsFit());
    EXPECT_EQ(geci.substr(static_cast<std::size_t>(bar(kMeasures + 1)) + 1, 4), U"小河流水");

    // Cut again before deleting measure 1. The words of old measure 2 then start at column 1,
    // right after the opening bar.
    geci.resize(static_cast<std::size_t>(bar(2) + 3));
    ASSERT_EQ(deleteMeasures(ctx, {1, 1}), MeasureEditResult::Done);
    EXPECT_TRUE(lyricsFit());
    EXPECT_EQ(geci.substr(1, 2), U"小河");
}

TEST_F(MeasureEdit, DeleteTakesTheMeasuresAwayAndUndoBringsThemBack) {
    const Song original = song;
    SongHistory history;
    std::string title = "小河";
    // History starts from the unedited song. Recording the deletion and undoing it must bring back
    // the grid, header and lyrics.
    history.reset(song, title);

    ASSERT_EQ(deleteMeasures(ctx, {2, 3}), MeasureEditResult::Done);
    // Width of measures 2 and 3 in the original: bars[1] is bar(2) and bars[3] is bar(4).
    const int width = barColumns(original)[3] - barColumns(original)[1];
    EXPECT_EQ(song.SongHeader.EndColumn, original.SongHeader.EndColumn - width);
    ASSERT_EQ(measureCount(song), kMeasures - 2);
    // The measures after the deleted ones move up two places.
    EXPECT_EQ(copy(2, kMeasures - 2), copyMeasures(original, {4, kMeasures}));
    EXPECT_EQ(song.Tracks[kLyricsLine].geci.find(U"小河流水"), std::u32string::npos);
    EXPECT_TRUE(lyricsFit());
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(test::savedSongOpens(song));

    ASSERT_TRUE(history.record(song, title));
    ASSERT_TRUE(history.undo(song, title));
    EXPECT_TRUE(song.ScoreGrid == original.ScoreGrid);
    EXPECT_EQ(song.SongHeader, original.SongHeader);
    for (std::size_t i = 0; i < kLines; ++i) {
        EXPECT_EQ(song.Tracks[i].geci, original.Tracks[i].geci) << "line " << i;
    }
}

TEST_F(MeasureEdit, DeleteKeepsEveryColumnOutsideTheMeasures) {
    const Song original = song;
    const int from = bar(3) + 1;
    const int width = bar(4) - bar(3);
    ASSERT_EQ(deleteMeasures(ctx, {3, 3}), MeasureEditResult::Done);
    for (int line = 0; line < kLines; ++line) {
        for (int col = 0; col < kColumns; ++col) {
            // Columns before the first deleted one stay. Every later column takes the cell `width`
            // columns to its right, and the last `width` columns of the grid come up empty.
            const int source = col < from ? col : col + width;
            const Cell expected =
                source < kColumns ? original.ScoreGrid.cell(source, line) : Cell{};
            ASSERT_EQ(song.ScoreGrid.cell(col, line), expected)
                << "line " << line << " column " << col;
        }
    }
}

TEST_F(MeasureEdit, ATieIntoDeletedMeasuresIsDropped) {
    const int tiedIntoTwo = lastCellBefore(1, bar(2));
    const int tiedIntoFour = lastCellBefore(1, bar(4));
    const int chord = lastCellBefore(0, bar(2));
    ASSERT_EQ(song.ScoreGrid.note(tiedIntoTwo, 1) & kFlagTie, kFlagTie);
    ASSERT_EQ(song.ScoreGrid.note(tiedIntoFour, 1) & kFlagTie, kFlagTie);
    const std::uint8_t note = song.ScoreGrid.note(tiedIntoTwo, 1);

    ASSERT_EQ(deleteMeasures(ctx, {2, 2}), MeasureEditResult::Done);
    // Only the tie bit is cleared; the degree and other flags of the note byte stay.
    EXPECT_EQ(song.ScoreGrid.note(tiedIntoTwo, 1), note & ~kFlagTie);
    // Other lines, and other bytes that happen to have the tie bit, keep theirs.
    EXPECT_EQ(song.ScoreGrid.note(chord, 0), 96);
    // After deleting measure 2, old measures 3 and 4 are now 2 and 3. The tie from the new measure
    // 2 into 3 and the second melody's tied note now in measure 3 both keep their flags.
    EXPECT_EQ(song.ScoreGrid.note(lastCellBefore(1, bar(3)), 1) & kFlagTie, kFlagTie);
    EXPECT_EQ(song.ScoreGrid.note(bar(3) + 1, kSecondMelody) & kFlagTie, kFlagTie);
    EXPECT_TRUE(test::savedSongOpens(song));
}

TEST_F(MeasureEdit, ATieIsKeptUnlessItLedIntoTheDeletedMeasures) {
    const struct {
        MeasureRange range;
        int tiedNoteMeasure;  // the measure whose last note is tied
        bool kept;
    } cases[] = {
        {{2, 2}, 1, false}, {{2, 3}, 1, false}, {{3, 3}, 1, true},
        {{4, 5}, 3, false}, {{5, 5}, 3, true},  {{1, 1}, 3, true},
    };
    const Song original = song;
    for (const auto& c : cases) {
        song = original;
        // The last main-melody note of the tied measure, in the original column numbering.
        const int col = lastCellBefore(1, bar(c.tiedNoteMeasure + 1));
        // When the deleted range ends before the tied measure, the note moves left by the deleted
        // width. Deleting {1, 1} moves measure 3's note by bar(2) - bar(1). The cases drop the tie
        // only when the range starts right after the tied measure.
        const int shift =
            c.range.last < c.tiedNoteMeasure ? bar(c.range.last + 1) - bar(c.range.first) : 0;
        ASSERT_EQ(deleteMeasures(ctx, c.range), MeasureEditResult::Done);
        EXPECT_EQ((song.ScoreGrid.note(col - shift, 1) & kFlagTie) != 0, c.kept)
            << "deleting " << c.range.first << ".." << c.range.last;
    }
}

TEST_F(MeasureEdit, ATieOverDeletedMeasuresWithoutNotesIsKept) {
    // Measure 2 of the second melody holds only dashes: the tie from measure 1
    // leads past it to the first note of measure 3, which stays.
    for (int beat = 0; beat < 4; ++beat) {
        // Fills measure 2 of the second melody with dashes only, one per beat.
        write(kSecondMelody, bar(2) + 1 + 2 * beat, kCodeDash);
    }
    // A 5 two columns before bar(2), tied so the tie crosses the dash-only measure.
    write(kSecondMelody, bar(2) - 2, degree(5));
    tie(kSecondMelody, bar(2) - 2);
    for (int col = bar(2) + 1; col < bar(3); ++col) {
        // No note or rest, codes kCodeRest to 8, may remain in that measure, so the tie has no
        // target inside it.
        const std::uint8_t code = cellCode(song.ScoreGrid.note(col, kSecondMelody));
        ASSERT_FALSE(code >= kCodeRest && code <= 8) << "column " << col;
    }
    const int tied = bar(2) - 2;
    // The second melody's tie survives. The main melody's tie into measure 2, which had notes, is
    // cleared.
    ASSERT_EQ(deleteMeasures(ctx, {2, 2}), MeasureEditResult::Done);
    EXPECT_NE(song.ScoreGrid.note(tied, kSecondMelody) & kFlagTie, 0);
    EXPECT_EQ(song.ScoreGrid.note(lastCellBefore(1, bar(2)), 1) & kFlagTie, 0);
}

TEST_F(MeasureEdit, TripletGroupsStayWholeThroughCopyAndPaste) {
    const MeasureBlock triplet = copy(3, 3);
    std::vector<int> flagged;
    for (int col = 0; col < triplet.width; ++col) {
        // The triplet-flagged columns of measure 3's block; the group has three.
        if ((triplet.cell(col, 1).note & kFlagTriplet) != 0) {
            flagged.push_back(col);
        }
    }
    ASSERT_EQ(flagged.size(), 3u);

    // Inserting at 1 makes old measure 3 the fourth. Replacing measure 5, old measure 4, with the
    // block leaves copies of the group in measures 1, 4 and 5.
    ASSERT_EQ(insertMeasures(ctx, 1, triplet), MeasureEditResult::Done);
    ASSERT_EQ(replaceMeasures(ctx, {5, 5}, triplet), MeasureEditResult::Done);
    for (int m : {1, 4, 5}) {
        for (int col : flagged) {
            const Cell cell = song.ScoreGrid.cell(bar(m) + 1 + col, 1);
            EXPECT_NE(cell.note & kFlagTriplet, 0) << "measure " << m;
            // The low nibble of the attribute, one underline, is kept on every flagged cell.
            EXPECT_EQ(cell.attr & 0x0F, 1) << "measure " << m;
        }
    }
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(test::savedSongOpens(song));
}

TEST_F(MeasureEdit, ReplacePutsTheBlockInPlaceOfTheMeasures) {
    const Song original = song;
    const MeasureBlock block = copy(5, 5);
    // Two measures become one, so the song has one measure fewer.
    ASSERT_EQ(replaceMeasures(ctx, {2, 3}, block), MeasureEditResult::Done);
    ASSERT_EQ(measureCount(song), kMeasures - 1);
    EXPECT_EQ(copy(2, 2), block);
    EXPECT_EQ(copy(3, 4), copyMeasures(original, {4, 5}));
    // The tie that led into measure 2 went with it.
    EXPECT_EQ(song.ScoreGrid.note(lastCellBefore(1, bar(2)), 1) & kFlagTie, 0);
    // EndColumn loses the width of old measures 2 and 3 and gains the block's width.
    EXPECT_EQ(song.SongHeader.EndColumn, original.SongHeader.EndColumn -
                                             (barColumns(original)[3] - barColumns(original)[1]) +
                                             block.width);
    EXPECT_TRUE(lyricsFit());
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(test::savedSongOpens(song));
}

TEST_F(MeasureEdit, DeletingEveryMeasureLeavesTheEmptySong) {
    ASSERT_EQ(deleteMeasures(ctx, {1, kMeasures}), MeasureEditResult::Done);
    // Only the opening bar is left, so EndColumn is 1 and each line holds just that bar. The play
    // column goes to 0 and scrollMax to 1.
    EXPECT_EQ(song.SongHeader.EndColumn, 1);
    EXPECT_EQ(barColumns(song), std::vector<std::int16_t>{0});
    for (int line = 0; line < kLines; ++line) {
        EXPECT_EQ(song.ScoreGrid.note(0, line), kCodeBar);
        for (int col = 1; col < kColumns; ++col) {
            ASSERT_TRUE(song.ScoreGrid.isEmpty(col, line)) << "line " << line << " col " << col;
        }
    }
    EXPECT_TRUE(lyricsFit());
    EXPECT_EQ(playback.PlayColumn, 0);
    EXPECT_EQ(ui.scrollMax, 1);
    EXPECT_TRUE(test::savedSongOpens(song));
}

// Empty measures are what the end of the song gets when a write runs past it.
class EmptyMeasures : public MeasureEdit, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(EmptyMeasures, AreTheTemplateOfANewMeasure) {
    newSong(GetParam());
    setLineKind(ctx, kLyricsLine, kKindLyrics);
    setLineKind(ctx, kDrumLine, kKindDrums);
    // Zeroed because an insert sets every scan column to 0, as PasteAt checks, and sameSong
    // compares scan columns.
    song.ScanColumn.fill(0);
    Song extended = song;
    // The extended song is edited through its own context with a quiet host, so its UI effects
    // stay out of ui.
    RecordingUiHost quiet;
    EditContext other{extended, playback, quiet};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(extendScore(other));
    }
    // Inserting three empty measures at 1 must give exactly the song that three extendScore calls
    // give.
    const MeasureBlock block = emptyMeasures(song, 3);
    EXPECT_EQ(block.measures, 3);
    EXPECT_EQ(block.TimeSignature, GetParam());
    ASSERT_EQ(insertMeasures(ctx, 1, block), MeasureEditResult::Done);
    EXPECT_TRUE(sameSong(song, extended));

    // In the middle too, and the measures around them stay as they were.
    write(1, 1, degree(5), 1);
    const Song before = song;
    // Old measure 1 stays, the new measure 2 equals an extended empty measure, and old measures 2
    // and 3 are now 3 and 4.
    ASSERT_EQ(insertMeasures(ctx, 2, emptyMeasures(song, 1)), MeasureEditResult::Done);
    EXPECT_EQ(copy(1, 1), copyMeasures(before, {1, 1}));
    EXPECT_EQ(copy(2, 2), copyMeasures(extended, {1, 1}));
    EXPECT_EQ(copy(3, 4), copyMeasures(before, {2, 3}));
    EXPECT_TRUE(test::scoreIsWhole(song));
    EXPECT_TRUE(lyricsFit());

    EXPECT_EQ(emptyMeasures(song, 0).measures, 0);
    // A zero-measure block is refused as a bad range.
    EXPECT_EQ(insertMeasures(ctx, 1, emptyMeasures(song, 0)), MeasureEditResult::BadRange);
}

INSTANTIATE_TEST_SUITE_P(TimeSignatures, EmptyMeasures,
                         ::testing::Values(kTime44, kTime34, kTime24));

TEST_F(MeasureEdit, ThePlayPositionMovesWithTheColumnsAfterTheChange) {
    const int end = song.SongHeader.EndColumn;
    const int width23 = bar(4) - bar(2);
    const int width1 = bar(2) - bar(1);
    const struct {
        const char* what;
        std::function<MeasureEditResult()> edit;
        int column;
        int expected;
    } cases[] = {
        {"insert, column before", [&] { return insertMeasures(ctx, 3, copy(2, 3)); }, bar(3),
         bar(3)},
        {"insert, column after", [&] { return insertMeasures(ctx, 3, copy(2, 3)); }, bar(3) + 1,
         bar(3) + 1 + width23},
        {"delete, column before",
         [&] {
             return deleteMeasures(ctx, {2, 3});
         },
         bar(2), bar(2)},
        {"delete, column inside",
         [&] {
             return deleteMeasures(ctx, {2, 3});
         },
         bar(3) + 2, bar(2)},
        {"delete, closing bar",
         [&] {
             return deleteMeasures(ctx, {2, 3});
         },
         bar(4), bar(2)},
        {"delete, column after",
         [&] {
             return deleteMeasures(ctx, {2, 3});
         },
         bar(4) + 1, bar(4) + 1 - width23},
        {"delete, past the end",
         [&] {
             return deleteMeasures(ctx, {2, 3});
         },
         end + 40, end - width23 - 1},
        {"replace, column inside",
         [&] {
             return replaceMeasures(ctx, {2, 3}, copy(1, 1));
         },
         bar(2) + 1, bar(2)},
        {"replace, column after",
         [&] {
             return replaceMeasures(ctx, {2, 3}, copy(1, 1));
         },
         bar(5), bar(5) - width23 + width1},
    };
    // Each case restores the song and sets both PlayColumn and ResumeColumn. Columns before the
    // change stay, including the bar an insert follows. Columns inside deleted or replaced
    // measures, or on their closing bar, go to the bar before them. Later columns move by the
    // change in width, and a column past the end lands on the new closing bar, EndColumn - 1.
    // Replacing measures 2 and 3 by measure 1 moves bar(5) by width1 - width23.
    const Song original = song;
    for (const auto& c : cases) {
        song = original;
        playback.PlayColumn = static_cast<std::int16_t>(c.column);
        playback.ResumeColumn = static_cast<std::int16_t>(c.column);
        ASSERT_EQ(c.edit(), MeasureEditResult::Done) << c.what;
        EXPECT_EQ(playback.PlayColumn, c.expected) << c.what;
        EXPECT_EQ(playback.ResumeColumn, c.expected) << c.what;
    }
}

// An edit run on the song, the result it must return, and the exact messages it must post.
struct Refusal {
    const char* what;
    std::function<MeasureEditResult(EditContext&, const Song&)> edit;
    MeasureEditResult result;
    std::vector<std::string> messages;
};

MeasureBlock blockOf(const Song& song, int first, int last) {
    // An empty block when the range is refused.
    return copyMeasures(song, {first, last}).value_or(MeasureBlock{});
}

TEST_F(MeasureEdit, RefusalsChangeNothing) {
    Song threeFour = song;
    RecordingUiHost quiet;
    // A copy of the song started over in 3/4 and given one measure, so its block has another time
    // signature.
    NewSong(threeFour, NewSongChoice{.title = "t", .JiePai = kTime34, .Diao = 3}, quiet);
    EditContext other{threeFour, playback, quiet};
    extendScore(other);
    const MeasureBlock otherTime = blockOf(threeFour, 1, 1);
    const std::vector<std::string> none;
    const std::vector<std::string> time{kOtherTimeBlockMessage};
    MeasureBlock broken = blockOf(song, 1, 1);
    // One cell fewer than width times kLines, so the block no longer agrees with itself.
    broken.cells.pop_back();

    // Only a time-signature mismatch posts a message; range errors are silent.
    const Refusal refusals[] = {
        {"insert before 0", [](auto& c, auto& s) { return insertMeasures(c, 0, blockOf(s, 1, 1)); },
         MeasureEditResult::BadRange, none},
        {"insert past the end",
         [](auto& c, auto& s) { return insertMeasures(c, kMeasures + 2, blockOf(s, 1, 1)); },
         MeasureEditResult::BadRange, none},
        {"insert no measures",
         [](auto& c, auto& s) { return insertMeasures(c, 1, emptyMeasures(s, 0)); },
         MeasureEditResult::BadRange, none},
        {"insert a block without its cells",
         [&](auto& c, auto&) { return insertMeasures(c, 1, broken); }, MeasureEditResult::BadRange,
         none},
        {"insert 3/4", [&](auto& c, auto&) { return insertMeasures(c, 1, otherTime); },
         MeasureEditResult::OtherTime, time},
        {"delete from 0",
         [](auto& c, auto&) {
             return deleteMeasures(c, {0, 1});
         },
         MeasureEditResult::BadRange, none},
        {"delete backwards",
         [](auto& c, auto&) {
             return deleteMeasures(c, {3, 2});
         },
         MeasureEditResult::BadRange, none},
        {"delete past the end",
         [](auto& c, auto&) {
             return deleteMeasures(c, {kMeasures, kMeasures + 1});
         },
         MeasureEditResult::BadRange, none},
        {"replace past the end",
         [](auto& c, auto& s) {
             return replaceMeasures(c, {6, 6}, blockOf(s, 1, 1));
         },
         MeasureEditResult::BadRange, none},
        {"replace with no measures",
         [](auto& c, auto& s) {
             return replaceMeasures(c, {1, 1}, emptyMeasures(s, 0));
         },
         MeasureEditResult::BadRange, none},
        {"replace with 3/4",
         [&](auto& c, auto&) {
             return replaceMeasures(c, {1, 2}, otherTime);
         },
         MeasureEditResult::OtherTime, time},
    };
    const Song original = song;
    for (const Refusal& r : refusals) {
        ui.messages.clear();
        const int redraws = ui.redraws;
        // Each refusal runs against the unchanged `original` and must leave the messages, the
        // redraw count and the song as they were.
        EXPECT_EQ(r.edit(ctx, original), r.result) << r.what;
        EXPECT_EQ(messages(), r.messages) << r.what;
        EXPECT_EQ(ui.redraws, redraws) << r.what;
        EXPECT_TRUE(sameSong(song, original)) << r.what;
    }
}

// The same limit as a measure added at the end: nothing passes the last column.
TEST_F(MeasureEdit, ASongAtTheLastColumnTakesNoMore) {
    // Extends until extendScore refuses, filling the grid as far as whole template measures allow.
    while (extendScore(ctx)) {
    }
    ui.messages.clear();
    const int end = song.SongHeader.EndColumn;
    // No room for another template measure, yet the end is still within the last column.
    ASSERT_GT(end + measureTemplateWidth(kTime44), kLastColumn);
    ASSERT_LE(end, kLastColumn);
    const int count = measureCount(song);
    // Set away from its default so any playback change shows.
    playback.PlayColumn = 77;
    const PlaybackState playbackBefore = playback;
    const Song original = song;

    const std::vector<std::string> tooLong{kSongTooLongMessage};
    // Each edit would push the song past kLastColumn. Each must be refused with the too-long
    // message and leave the song and playback untouched.
    const Refusal refusals[] = {
        {"insert an empty measure",
         [](auto& c, auto& s) { return insertMeasures(c, 3, emptyMeasures(s, 1)); },
         MeasureEditResult::TooLong, tooLong},
        {"append a copy",
         [=](auto& c, auto& s) { return insertMeasures(c, count + 1, blockOf(s, 1, 1)); },
         MeasureEditResult::TooLong, tooLong},
        {"replace one measure by two",
         [](auto& c, auto& s) {
             return replaceMeasures(c, {2, 2}, blockOf(s, 3, 4));
         },
         MeasureEditResult::TooLong, tooLong},
    };
    for (const Refusal& r : refusals) {
        ui.messages.clear();
        EXPECT_EQ(r.edit(ctx, original), r.result) << r.what;
        EXPECT_EQ(messages(), r.messages) << r.what;
        EXPECT_TRUE(sameSong(song, original)) << r.what;
        EXPECT_EQ(playback.PlayColumn, playbackBefore.PlayColumn) << r.what;
        EXPECT_EQ(playback.TrackPlayState, playbackBefore.TrackPlayState) << r.what;
    }

    // A block no wider than what it replaces still fits, and room made by a
    // deletion can be filled again up to the last column.
    ui.messages.clear();
    // Measures 4 and 5 replace measures 2 and 3, and this fits at the full song; the deletion then
    // frees room for one empty measure before the last.
    EXPECT_EQ(replaceMeasures(ctx, {2, 3}, blockOf(original, 4, 5)), MeasureEditResult::Done);
    ASSERT_EQ(deleteMeasures(ctx, {1, 1}), MeasureEditResult::Done);
    EXPECT_EQ(insertMeasures(ctx, count, emptyMeasures(song, 1)), MeasureEditResult::Done);
    const std::vector<std::int16_t> bars = barColumns(original);
    // The replace changes the end by the width difference of the two pairs, and deleting and
    // inserting one measure leave it where it was.
    EXPECT_EQ(song.SongHeader.EndColumn, end - (bars[3] - bars[1]) + (bars[5] - bars[3]));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(test::scoreIsWhole(song));
}

// The closing bar of the last measure may stand on the last column but one:
// EndColumn reaches kLastColumn and no further, as with a measure added at the end.
TEST_F(MeasureEdit, TheSongMayEndJustBeforeTheLastColumn) {
    newSong(kTime44);
    // An eighth at column 1 makes measure 1 one column wider than the template, as the next assert
    // checks.
    write(1, 1, degree(5), 1);
    const MeasureBlock wide = copy(1, 1);
    ASSERT_EQ(wide.width, measureTemplateWidth(kTime44) + 1);
    ASSERT_EQ(deleteMeasures(ctx, {1, 1}), MeasureEditResult::Done);
    while (extendScore(ctx)) {
    }
    // Filled exactly to kLastColumn, then one template measure is deleted, leaving room for
    // exactly one template measure.
    ASSERT_EQ(song.SongHeader.EndColumn, kLastColumn);
    ASSERT_EQ(deleteMeasures(ctx, {1, 1}), MeasureEditResult::Done);
    ui.messages.clear();

    // The wide block needs one column too many, and three measures in place of one need more
    // still; both are refused with a message each.
    EXPECT_EQ(insertMeasures(ctx, 1, wide), MeasureEditResult::TooLong);
    EXPECT_EQ(replaceMeasures(ctx, {1, 1}, copy(1, 3)), MeasureEditResult::TooLong);
    EXPECT_EQ(messages(), (std::vector<std::string>{kSongTooLongMessage, kSongTooLongMessage}));
    // The refusals left EndColumn one template width short of the last column.
    EXPECT_EQ(song.SongHeader.EndColumn, kLastColumn - measureTemplateWidth(kTime44));
    // Two template measures in place of one use exactly the free room.
    EXPECT_EQ(replaceMeasures(ctx, {1, 1}, copy(1, 2)), MeasureEditResult::Done);
    EXPECT_EQ(song.SongHeader.EndColumn, kLastColumn);
    ASSERT_EQ(deleteMeasures(ctx, {1, 1}), MeasureEditResult::Done);
    // Deleting a measure and inserting an empty one brings EndColumn back to kLastColumn.
    EXPECT_EQ(insertMeasures(ctx, 1, emptyMeasures(song, 1)), MeasureEditResult::Done);
    EXPECT_EQ(song.SongHeader.EndColumn, kLastColumn);
    EXPECT_TRUE(test::scoreIsWhole(song));
}

}  // namespace
}  // namespace lumora
