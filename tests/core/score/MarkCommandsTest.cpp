/*
 * Checks the measure-mark and pickup commands on 4/4, 3/4 and 2/4 songs built through the edit
 * fixture. Marks are toggled by measure index and read back with marksOfMeasure, then followed
 * through note writes, measure deletes and clipboard pastes, and their byte encoding is
 * round-tripped. Pickup tests set a pickup length in units, where a beat is 96 units (a 3/4
 * measure reads 288), and check the reading, the first note's onset, and that refused lengths
 * leave the grid alone. toggleMark and marksOf take 0-based measure indexes, while MeasureRange
 * and insertMeasures count from 1, as the paste tests show.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteWriter.h"
#include "files/SongExtension.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

class MarkCommands : public EditFixture {
  protected:
    // A 4/4 song of `measures` measures with degrees 1..4 in the main melody of each.
    void songOf(int measures) {
        // Each extendScore call appends one measure. Code 2 + m % 7 puts degree m + 1 just after
        // each opening bar, in the same way that code 6 is degree 5 in the pickup tests.
        newSong(kTime44);
        for (int m = 0; m < measures; ++m) {
            EXPECT_TRUE(extendScore(ctx));
        }
        for (int m = 0; m < measures; ++m) {
            const MeasureReading r = readSong(song).measures[static_cast<std::size_t>(m)];
            write(kMainMelodyLine, r.openBar + 1, static_cast<std::uint8_t>(2 + m % 7));
        }
    }
    // Dereferences the optional marks directly, so callers must pass the index of a measure that
    // exists.
    MeasureMarks marksOf(int index) const { return *marksOfMeasure(song, index); }
};

TEST_F(MarkCommands, EachMenuEntryTogglesItsMarkOnTheRightMeasure) {
    songOf(3);
    // The results fit a first..last measure span: a repeat start lands on the first measure, a
    // repeat end on the last, an ending number on every measure of the span, and a jump on the
    // last.
    ASSERT_TRUE(toggleMark(ctx, 0, 1, MarkEntry::RepeatStart));
    ASSERT_TRUE(toggleMark(ctx, 0, 1, MarkEntry::RepeatEnd));
    ASSERT_TRUE(toggleMark(ctx, 1, 2, MarkEntry::Ending2));
    ASSERT_TRUE(toggleMark(ctx, 2, 2, MarkEntry::DalSegnoAlFine));
    EXPECT_TRUE(marksOf(0).repeatStart);
    EXPECT_FALSE(marksOf(0).repeatEnd);
    EXPECT_TRUE(marksOf(1).repeatEnd);
    // Ending 2 is stored as bit 1 of the endings mask, so the value reads 2; markNames lists the
    // ending before the repeat end.
    EXPECT_EQ(marksOf(1).endings, 2);
    EXPECT_EQ(marksOf(2).endings, 2);
    EXPECT_EQ(marksOf(2).jump, JumpKind::DalSegnoAlFine);
    EXPECT_EQ(markNames(marksOf(1)), "2. 反复结束");

    // A second time takes each away again, and a song without marks is left.
    toggleMark(ctx, 0, 1, MarkEntry::RepeatStart);
    toggleMark(ctx, 0, 1, MarkEntry::RepeatEnd);
    toggleMark(ctx, 1, 2, MarkEntry::Ending2);
    toggleMark(ctx, 2, 2, MarkEntry::DalSegnoAlFine);
    EXPECT_FALSE(song.ScoreGrid.hasMarks());
    const int count = static_cast<int>(readSong(song).measures.size());
    EXPECT_FALSE(toggleMark(ctx, count - 1, count, MarkEntry::Fine));  // past the last measure
}

TEST_F(MarkCommands, MarksStayWithTheirMeasureThroughWritesDeletesAndPastes) {
    songOf(3);
    toggleMark(ctx, 1, 1, MarkEntry::RepeatThrice);
    toggleMark(ctx, 1, 1, MarkEntry::Segno);
    // Kept whole so the later comparisons check every field, not only the two marks set.
    const MeasureMarks marked = marksOf(1);

    // Eighths widen the measure before it and the marked one itself.
    write(kMainMelodyLine, readSong(song).measures[0].openBar + 1, 3, 1);
    write(kMainMelodyLine, readSong(song).measures[1].openBar + 1, 4, 2);
    EXPECT_EQ(marksOf(1), marked);
    EXPECT_TRUE(marksOf(0).empty());
    EXPECT_TRUE(scoreIsWhole(song));

    // MeasureRange counts from 1, so {2, 2} is the marked measure at index 1; deleting it removes
    // the only marks in the song.
    const auto block = copyMeasures(song, MeasureRange{2, 2});
    ASSERT_TRUE(block);
    ASSERT_EQ(deleteMeasures(ctx, MeasureRange{2, 2}), MeasureEditResult::Done);
    EXPECT_FALSE(song.ScoreGrid.hasMarks());
    // Through the clipboard's bytes and back before measure 1.
    const auto pasted = decodeMeasureBlock(encodeMeasureBlock(*block));
    ASSERT_TRUE(pasted);
    // Inserting at 1 puts the block before the first measure, so the marks now read at index 0 and
    // the old first measure, now at index 1, has none.
    ASSERT_EQ(insertMeasures(ctx, 1, *pasted), MeasureEditResult::Done);
    EXPECT_EQ(marksOf(0), marked);
    EXPECT_TRUE(marksOf(1).empty());
    EXPECT_TRUE(savedSongOpens(song));
}

TEST_F(MarkCommands, AMarklessBlockKeepsTheFirstClipboardVersion) {
    songOf(1);
    const auto block = copyMeasures(song, MeasureRange{1, 1});
    const std::string bytes = encodeMeasureBlock(*block);
    // The byte at index 4 holds the block's version: 1 while no measure carries marks, 2 once one
    // does.
    EXPECT_EQ(bytes[4], 1);
    toggleMark(ctx, 0, 0, MarkEntry::Fine);
    const std::string marked = encodeMeasureBlock(*copyMeasures(song, MeasureRange{1, 1}));
    EXPECT_EQ(marked[4], 2);
    // A mark anywhere but on a closing bar is no block the editor made.
    auto stray = *copyMeasures(song, MeasureRange{1, 1});
    stray.cells[kLines + 1].marks[0] = 1;
    EXPECT_FALSE(decodeMeasureBlock(encodeMeasureBlock(stray)));
}

// In a 3/4 measure of 288 units the note written at openBar + 5 sits at onset 192. A 96-unit
// pickup keeps only the last beat, so the note moves to onset 0 and measure numbering starts at 0.
TEST_F(MarkCommands, APickupIsMadeFromTheFirstMeasuresLeadingRests) {
    newSong(kTime34);
    ASSERT_TRUE(extendScore(ctx));
    ASSERT_TRUE(extendScore(ctx));
    // Degree 5 on the third beat: two beats of rests before it.
    const MeasureReading first = readSong(song).measures[0];
    write(kMainMelodyLine, first.openBar + 5, 6);
    ASSERT_TRUE(setPickup(ctx, 96));
    SongReading r = readSong(song);
    EXPECT_TRUE(r.hasPickup);
    EXPECT_EQ(r.measures[0].units, 96);
    EXPECT_EQ(r.measures[0].number, 0);
    EXPECT_EQ(r.measures[1].number, 1);
    EXPECT_EQ(pickupUnits(song), 96);
    const std::vector<NoteEvent> notes = readLineEvents(song, r, kMainMelodyLine);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, 6);
    EXPECT_EQ(notes[0].onset, 0);
    EXPECT_TRUE(scoreIsWhole(song));
    EXPECT_TRUE(savedSongOpens(song));

    // Shorter still would cut the 5: refused, nothing changes.
    const CellGrid before = song.ScoreGrid;
    // A 48-unit pickup would keep only the last 48 units, less than the note's 96 from 192 to 288,
    // so it is refused with the notes message and the grid still equals the copy.
    EXPECT_FALSE(setPickup(ctx, 48));
    EXPECT_EQ(messages(), std::vector<std::string>{kPickupNotesMessage});
    EXPECT_EQ(song.ScoreGrid, before);

    // Longer gets rests in front; 0 makes the measure whole again.
    ASSERT_TRUE(setPickup(ctx, 144));
    EXPECT_EQ(pickupUnits(song), 144);
    // A pickup of 0 restores a whole 288-unit measure, with the note back at onset 192 after two
    // beats of rest.
    ASSERT_TRUE(setPickup(ctx, 0));
    r = readSong(song);
    EXPECT_FALSE(r.hasPickup);
    EXPECT_EQ(r.measures[0].units, 288);
    std::vector<NoteEvent> whole = readLineEvents(song, r, kMainMelodyLine);
    std::erase_if(whole, [](const NoteEvent& e) { return e.measure != 0; });
    EXPECT_EQ(whole.back().code, 6);
    EXPECT_EQ(whole.back().onset, 192);
    EXPECT_TRUE(scoreIsWhole(song));
}

TEST_F(MarkCommands, APickupOfAnEighthOnAnEmptySongKeepsEveryLineInStep) {
    newSong(kTime44);
    // A 48-unit pickup on an empty song still counts as one measure. Writing at EndColumn makes
    // the writer add a second measure, which reads a whole 384 units.
    ASSERT_TRUE(setPickup(ctx, 48));
    EXPECT_EQ(measureCount(song), 1);
    EXPECT_TRUE(scoreIsWhole(song));
    // The next measure the writer adds is whole, and the pickup takes an eighth.
    write(kMainMelodyLine, song.SongHeader.EndColumn, 2);
    write(kMainMelodyLine, 1, 5, 1);
    const SongReading r = readSong(song);
    ASSERT_EQ(r.measures.size(), 2u);
    EXPECT_EQ(r.measures[1].units, 384);
    EXPECT_TRUE(scoreIsWhole(song));
    EXPECT_TRUE(savedSongOpens(song));
}

TEST_F(MarkCommands, PickupLengthsTheMeasureCannotHaveAreRefused) {
    newSong(kTime24);
    // In 2/4 a whole measure is 192 units, so 192 and 400 are refused, as is a negative length.
    // Each refusal adds one message, five in all.
    for (const int units : {-12, 30, 72, 192, 400}) {
        EXPECT_FALSE(setPickup(ctx, units)) << units;
    }
    EXPECT_EQ(messages().size(), 5u);
    EXPECT_EQ(messages().front(), kPickupLengthMessage);
}

TEST(MeasureMarksBytes, EveryMarkSurvivesItsBytesAndUnknownBytesAreRejected) {
    MeasureMarks m;
    m.repeatStart = true;
    m.repeatEnd = true;
    m.repeatPasses = 9;
    m.endings = 0x05;
    m.segno = true;
    m.coda = true;
    m.jump = JumpKind::DalSegnoAlCoda;
    m.bar = BarStyle::Final;
    m.length = 144;
    // Every field holds a non-default value, so the round trip through encodeMarks and decodeMarks
    // checks each one.
    EXPECT_EQ(decodeMarks(encodeMarks(m)), m);
    EXPECT_EQ(endingText(m.endings), "1.3.");
    // Ending numbers map to mask bits starting from 1: endings 1 and 3 are bits 0 and 2, giving
    // 0x05 and the text "1.3.". Empty, out-of-range, multi-digit or badly separated lists are
    // refused.
    EXPECT_EQ(parseEndingList("1,3"), std::optional<std::uint8_t>(0x05));
    for (const char* bad : {"", "0", "9", "1,", ",1", "12", "a"}) {
        EXPECT_FALSE(parseEndingList(bad)) << bad;
    }
    EXPECT_FALSE(decodeMarks({0x40, 0, 0, 0}));  // a bit no mark uses
    EXPECT_FALSE(decodeMarks({0x30, 0, 0, 0}));  // bar style 3
    EXPECT_FALSE(decodeMarks({0, 9, 0, 0}));     // jump 9
    EXPECT_FALSE(decodeMarks({0, 0x10, 0, 0}));  // passes without a repeat end
}

}  // namespace
}  // namespace lumora::test
