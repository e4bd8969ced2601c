/*
 * Tests how per-note marks (flag marks, a dynamic, a hairpin, and slur or tie arcs) are stored on
 * notes of the main melody and follow them through saving, re-layout, measure edits, clipboard
 * copies, undo, the eraser and pitch changes. Each test starts from a fresh 4/4 song whose two
 * measures hold degrees 1 to 7 and a closing 1. The fixture finds notes by note byte and measure
 * through readSong and readLineEvents, so columns are always looked up again after an edit moves
 * them. marked() lists every marked note in line order, and reopened() encodes, decodes and
 * applies the song to a fresh copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteMarkCommands.h"
#include "editing/NoteWriter.h"
#include "editing/SongHistory.h"
#include "editing/TextEntry.h"
#include "editing/ToolState.h"
#include "files/SongFile.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

// Note bytes sit one above the degree they sound, as the degree text built in the arc test also
// shows.
constexpr std::uint8_t kSeven = 8;  // the note byte of degree 7

class NoteMarksOnNotes : public EditFixture {
  protected:
    void SetUp() override {
        newSong(kTime44);
        ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 4 | 5 6 7 1 |").ok());
    }

    // The column of the first note of `code` in measure `index` of the main melody.
    int columnOf(std::uint8_t code, int index) const {
        // The song is read again on each call, so a column found before an edit must be looked up
        // anew afterwards.
        const SongReading r = readSong(song);
        for (const NoteEvent& e : readLineEvents(song, r, kMainMelodyLine)) {
            if (e.code == code && e.measure == index) {
                return e.column;
            }
        }
        // -1 means no such note; callers in these tests expect the note to exist.
        return -1;
    }

    // (note byte, marks) of every marked note of the main melody, in order.
    static std::vector<std::pair<int, NoteMarks>> marked(const Song& s) {
        std::vector<std::pair<int, NoteMarks>> out;
        const SongReading r = readSong(s);
        for (const NoteEvent& e : readLineEvents(s, r, kMainMelodyLine)) {
            if (!e.marks.empty()) {
                out.emplace_back(e.code, e.marks);
            }
        }
        return out;
    }

    Song reopened() const {
        // Goes through the full file round trip, so a mark must survive both the encoder and the
        // decoder to appear in the copy.
        DecodedSong decoded = decodeSongFile(encodeSongFile(song, song.SongHeader.Title).bytes);
        EXPECT_EQ(decoded.error, SongFileError::None) << decoded.detail;
        Song copy;
        applySongFile(copy, std::move(decoded.contents));
        return copy;
    }
};

NoteMarks withMark(NoteMark m) {
    NoteMarks marks;
    marks.set(m, true);
    return marks;
}

// One way of putting a mark on a note, with the NoteMarks value the note should then carry.
struct MarkCase {
    std::string name;
    std::function<NoteMarkResult(EditContext&, int line, int col)> put;
    NoteMarks expected;
};

std::vector<MarkCase> markCases() {
    std::vector<MarkCase> cases;
    // One case for each flag kind, set through setNoteMark and expected as that single flag.
    for (int i = 0; i < kNoteMarkKinds; ++i) {
        const NoteMark m = noteMarkAt(i);
        cases.push_back(
            {std::string(noteMarkName(m)),
             [m](EditContext& c, int l, int col) { return setNoteMark(c, l, col, m, true); },
             withMark(m)});
    }
    // The dynamic and the hairpin are separate fields with their own setters, so each gets a case
    // of its own.
    NoteMarks ff;
    ff.dynamic = Dynamic::ff;
    cases.push_back(
        {"ff",
         [](EditContext& c, int l, int col) { return setNoteDynamic(c, l, col, Dynamic::ff); },
         ff});
    NoteMarks dim;
    dim.hairpin = Hairpin::Diminuendo;
    cases.push_back({"dim",
                     [](EditContext& c, int l, int col) {
                         return setNoteHairpin(c, l, col, Hairpin::Diminuendo);
                     },
                     dim});
    return cases;
}

// Every mark stays with its note wherever the note goes, and goes with it.
TEST_F(NoteMarksOnNotes, EachMarkIsStoredAndTravelsWithItsNote) {
    const std::vector<std::uint8_t> plain = encodeSongFile(song, song.SongHeader.Title).bytes;
    // The plain bytes were saved before any case runs, by the fixture's own SetUp, for the check
    // after the loop.
    for (const MarkCase& c : markCases()) {
        SCOPED_TRACE(c.name);
        // Calling SetUp again gives each case a fresh song, so marks from the previous case cannot
        // leak in.
        SetUp();
        const std::vector<std::pair<int, NoteMarks>> one = {{kSeven, c.expected}};
        ASSERT_EQ(c.put(ctx, kMainMelodyLine, columnOf(kSeven, 1)), NoteMarkResult::Done);
        EXPECT_EQ(marked(song), one);
        EXPECT_EQ(marked(reopened()), one);

        // The measure laid out again around an eighth written before it.
        const int before = columnOf(kSeven, 1);
        // Writing an eighth of degree 2 over the 5 changes the measure's layout, so the 7 moves to
        // a new column; the mark must move with it.
        write(kMainMelodyLine, columnOf(6, 1), 3, 1);
        EXPECT_NE(columnOf(kSeven, 1), before);
        EXPECT_EQ(marked(song), one);

        // Inserting an empty measure shifts the marked note into a later measure without changing
        // the marks.
        ASSERT_EQ(insertMeasures(ctx, 1, emptyMeasures(song, 1)), MeasureEditResult::Done);
        EXPECT_EQ(marked(song), one);
        const auto copied = copyMeasures(song, MeasureRange{3, 3});
        ASSERT_TRUE(copied.has_value());
        // The copied measure goes through the encoded clipboard form and back, so the mark must
        // survive that encoding too.
        const auto pasted = decodeMeasureBlock(encodeMeasureBlock(*copied));
        ASSERT_TRUE(pasted.has_value());
        ASSERT_EQ(insertMeasures(ctx, 4, *pasted), MeasureEditResult::Done);
        // Pasting the copy yields two marked 7s, one from the original and one from the pasted
        // measure.
        EXPECT_EQ(marked(song), (std::vector<std::pair<int, NoteMarks>>{one[0], one[0]}));
        // Deleting the range leaves a single marked 7, now in measure 0, which the next step looks
        // up.
        ASSERT_EQ(deleteMeasures(ctx, MeasureRange{1, 3}), MeasureEditResult::Done);
        EXPECT_EQ(marked(song), one);

        // A new pitch keeps the marks; a rest written over the note takes them.
        const int col = columnOf(kSeven, 0);
        // Byte 4 is degree 3: the pitch changes but the marks stay on the note.
        write(kMainMelodyLine, col, 4);
        EXPECT_EQ(marked(song), (std::vector<std::pair<int, NoteMarks>>{{4, c.expected}}));
        // A rest is not a note, so writing one over the note drops its marks.
        write(kMainMelodyLine, col, kCodeRest);
        EXPECT_TRUE(marked(song).empty());
    }
    // A song whose marks have all gone is saved as the plain song.
    SetUp();
    // Setting and then clearing the same flag must leave nothing behind in the saved bytes.
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, columnOf(kSeven, 1), NoteMark::Trill, true),
              NoteMarkResult::Done);
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, columnOf(kSeven, 1), NoteMark::Trill, false),
              NoteMarkResult::Done);
    EXPECT_EQ(encodeSongFile(song, song.SongHeader.Title).bytes, plain);
}

TEST_F(NoteMarksOnNotes, AFileWhoseNoteMarksStandAmissIsRefused) {
    const int col = columnOf(kSeven, 1);
    ASSERT_EQ(setNoteDynamic(ctx, kMainMelodyLine, col, Dynamic::pp), NoteMarkResult::Done);
    const std::vector<std::uint8_t> good = encodeSongFile(song, song.SongHeader.Title).bytes;
    // The note marks' section is the block's last: column, line, two mark bytes.
    const std::size_t entry = good.size() - 5;
    ASSERT_EQ(good[entry], col);
    const int bar = readSong(song).measures[1].closeBar;
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } damages[] = {
        {"unknown mark bits", entry + 3, 0x40},
        {"an unknown dynamic byte", entry + 4, 0x21},
        {"on a line without a kind", entry + 2, 5},
        {"on the measure's closing bar", entry, static_cast<std::uint8_t>(bar)},
        {"on the spacing column after the note", entry, static_cast<std::uint8_t>(col + 1)},
        {"no mark at all", entry + 4, 0},
    };
    for (const auto& d : damages) {
        std::vector<std::uint8_t> bytes = good;
        bytes[d.at] = d.value;
        // Each damaged copy differs from the good file by one byte and must fail to decode.
        EXPECT_NE(decodeSongFile(bytes).error, SongFileError::None) << d.what;
    }
    // The undamaged bytes still decode, so the refusals come only from the damaged bytes.
    EXPECT_EQ(decodeSongFile(good).error, SongFileError::None);
}

TEST_F(NoteMarksOnNotes, UndoAndRedoTakeAndGiveBackMarks) {
    std::string title = "t";
    SongHistory history;
    // The history starts from the unmarked song; each record() after an edit adds one undo step.
    history.reset(song, title);
    const int col = columnOf(kSeven, 1);
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, col, NoteMark::Fermata, true),
              NoteMarkResult::Done);
    ASSERT_TRUE(history.record(song, title));
    write(kMainMelodyLine, col, 4);
    ASSERT_TRUE(history.record(song, title));
    const std::vector<std::pair<int, NoteMarks>> onSeven = {{kSeven, withMark(NoteMark::Fermata)}};

    // The first undo goes back to before the pitch change, where the 7 still carries its fermata.
    ASSERT_TRUE(history.undo(song, title));
    EXPECT_EQ(marked(song), onSeven);
    ASSERT_TRUE(history.undo(song, title));
    EXPECT_TRUE(marked(song).empty());
    // Redo brings back the marked 7, not the later pitch change.
    ASSERT_TRUE(history.redo(song, title));
    EXPECT_EQ(marked(song), onSeven);
}

TEST_F(NoteMarksOnNotes, TheEraserTakesANotesMarksAndLeavesTheNote) {
    const int col = columnOf(kSeven, 1);
    ASSERT_EQ(setNoteDynamic(ctx, kMainMelodyLine, col, Dynamic::p), NoteMarkResult::Done);
    EditState state;
    state.ToolState = kToolEraser;
    state.CursorRow = kMainMelodyLine;
    state.CursorColumn = static_cast<std::int16_t>(col);
    // On a marked note the eraser clears the marks first; the note byte must still be kSeven.
    ApplyTool(ctx, state, ScrollPosition{});
    EXPECT_TRUE(marked(song).empty());
    EXPECT_EQ(song.ScoreGrid.note(col, kMainMelodyLine), kSeven);
    // On an unmarked note the eraser still refuses as before.
    ApplyTool(ctx, state, ScrollPosition{});
    // The second pass, now on an unmarked note, posts the only message, so the first pass posted
    // none.
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(NoteMarksOnNotes, MarksGoOnNotesOfMelodyLinesOnly) {
    const int bar = readSong(song).measures[0].closeBar;
    const struct {
        int line;
        int col;
        NoteMarkResult result;
    } refusals[] = {
        {kMainMelodyLine, bar, NoteMarkResult::NoNote},
        {kMainMelodyLine, bar + 2, NoteMarkResult::NoNote},  // the spacing column after a note
        {kChordLine, columnOf(2, 0), NoteMarkResult::NoMelody},
        {kMainMelodyLine, song.SongHeader.EndColumn, NoteMarkResult::NoNote},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(setNoteMark(ctx, r.line, r.col, NoteMark::Fermata, true), r.result) << r.col;
    }
    EXPECT_TRUE(marked(song).empty());
    // Besides the readout, the grid itself must hold no marks after the refusals.
    EXPECT_FALSE(song.ScoreGrid.hasMarks());
    // A rest in place of the 2 breaks the run from the 1 to the 5, so setSlur refuses with NoRun.
    write(kMainMelodyLine, columnOf(3, 0), kCodeRest);
    const std::vector<int> before = notes(kMainMelodyLine, 0, 20);
    EXPECT_EQ(setSlur(ctx, kMainMelodyLine, columnOf(2, 0), columnOf(6, 1)), NoteMarkResult::NoRun);
    // The refused slur leaves the first twenty columns of the melody as they were.
    EXPECT_EQ(notes(kMainMelodyLine, 0, 20), before);
}

// The desktop's 连线 toggles: a run is slurred only when every note but the
// last carries the arc, and clearing it gives the bytes back.
TEST_F(NoteMarksOnNotes, SlurRunsAreSeenAndCleared) {
    const int first = columnOf(2, 0);
    const int last = columnOf(6, 1);
    EXPECT_EQ(noteColumns(song, kMainMelodyLine, first, last),
              (std::vector<int>{first, columnOf(3, 0), columnOf(4, 0), columnOf(5, 0), last}));
    EXPECT_TRUE(noteColumns(song, kChordLine, 0, last).empty());
    const auto before = encodeSongFile(song, "").bytes;
    EXPECT_FALSE(isSlurred(song, kMainMelodyLine, first, last));
    ASSERT_EQ(setSlur(ctx, kMainMelodyLine, first, last), NoteMarkResult::Done);
    EXPECT_TRUE(isSlurred(song, kMainMelodyLine, first, last));
    EXPECT_TRUE(isSlurred(song, kMainMelodyLine, columnOf(3, 0), columnOf(4, 0)));
    // The last note of a slur carries no arc, so a run from the 1 to the 7 fails at the 5.
    EXPECT_FALSE(isSlurred(song, kMainMelodyLine, first, columnOf(7, 1)));  // the 5 has no arc
    ASSERT_EQ(clearSlur(ctx, kMainMelodyLine, first, last), NoteMarkResult::Done);
    // Clearing the slur gives back the exact bytes saved before it was set.
    EXPECT_EQ(encodeSongFile(song, "").bytes, before);

    write(kMainMelodyLine, columnOf(4, 0), kCodeRest);
    const auto rested = encodeSongFile(song, "").bytes;
    // A rest now breaks the run, so clearSlur refuses and the saved bytes stay unchanged.
    EXPECT_EQ(clearSlur(ctx, kMainMelodyLine, first, last), NoteMarkResult::NoRun);
    EXPECT_FALSE(isSlurred(song, kMainMelodyLine, first, last));
    EXPECT_EQ(encodeSongFile(song, "").bytes, rested);
}

// A run of arcs between different pitches is one slur; an arc to the same
// pitch is a tie, and ends the slur before it.
TEST_F(NoteMarksOnNotes, ArcsReadAsTiesAndSlurRuns) {
    ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 3 | 5 6 0 1 |").ok());
    const int first = columnOf(2, 0);
    const int tied = columnOf(4, 0) + 2;  // the second 3
    const int last = columnOf(7, 1);
    ASSERT_EQ(setSlur(ctx, kMainMelodyLine, first, last), NoteMarkResult::Done);
    const SongReading r = readSong(song);
    std::vector<std::string> read;
    for (const NoteEvent& e : readLineEvents(song, r, kMainMelodyLine)) {
        // Each event reads as its degree, "~" when tied to the next note and "(" when it carries a
        // slur arc, then two letters for the slur's start and end columns: a for the slur from the
        // 1, b for the one from the second 3.
        std::string text = std::to_string(e.code - 1) + (e.tie ? "~" : "") + (e.slur ? "(" : "");
        if (e.slurStart >= 0) {
            text += e.slurStart == first ? " a" : e.slurStart == tied ? " b" : " ?";
            text += e.slurEnd == columnOf(4, 0) ? "a" : e.slurEnd == last ? "b" : "?";
        }
        read.push_back(text);
    }
    // Slur a runs from the 1 to the first 3, which is tied to the second;
    // slur b from the second 3 to the 6.
    EXPECT_EQ(read, (std::vector<std::string>{"1( aa", "2( aa", "3~ aa", "3( bb", "5( bb", "6 bb",
                                              "0", "1"}));
}

}  // namespace
}  // namespace lumora::test
