#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EditFixture.h"
#include "editing/ApplyTool.h"
#include "editing/GraceText.h"
#include "editing/LineProperties.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteMarkCommands.h"
#include "editing/NoteWriter.h"
#include "editing/SongHistory.h"
#include "editing/TextEntry.h"
#include "editing/ToolState.h"
#include "files/SongFile.h"
#include "model/LineKinds.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

constexpr std::uint8_t kSeven = 8;  // the note byte of degree 7

GraceNotes graces(const char* text) {
    const std::optional<GraceNotes> g = parseGraceText(text);
    EXPECT_TRUE(g.has_value()) << text;
    return g.value_or(GraceNotes{});
}

class GraceNotesOnNotes : public EditFixture {
  protected:
    void SetUp() override {
        newSong(kTime44);
        ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 4 | 5 6 7 1 |").ok());
    }

    // The column of the n-th note of `code` in measure `index` of the main melody.
    int columnOf(std::uint8_t code, int index, int n = 0) const {
        const SongReading r = readSong(song);
        for (const NoteEvent& e : readLineEvents(song, r, kMainMelodyLine)) {
            if (e.code == code && e.measure == index && n-- == 0) {
                return e.column;
            }
        }
        return -1;
    }

    // (note byte, grace text) of every main melody note with grace notes, in
    // order; also checks that every flag has its entry and no entry stands alone.
    static std::vector<std::pair<int, std::string>> graced(const Song& s) {
        std::vector<std::pair<int, std::string>> out;
        const SongReading r = readSong(s);
        std::size_t flags = 0;
        for (const NoteEvent& e : readLineEvents(s, r, kMainMelodyLine)) {
            flags += e.marks.graces ? 1 : 0;
            if (!e.graces.empty()) {
                out.emplace_back(e.code, graceText(GraceNotes{e.graces, e.graceSlash}));
            }
        }
        EXPECT_EQ(flags, out.size());
        EXPECT_EQ(s.Extras.graces[kMainMelodyLine].size(), out.size());
        return out;
    }

    Song reopened() const {
        DecodedSong decoded = decodeSongFile(encodeSongFile(song, song.SongHeader.Title).bytes);
        EXPECT_EQ(decoded.error, SongFileError::None) << decoded.detail;
        Song copy;
        applySongFile(copy, std::move(decoded.contents));
        return copy;
    }
};

using Graced = std::vector<std::pair<int, std::string>>;

TEST(GraceText, ReadsWhatTheKeyboardTypesAndWritesItBack) {
    const struct {
        const char* text;
        std::vector<GraceNote> notes;
        bool slash;
    } good[] = {
        {"5", {{5, 0, 0}}, false},
        {"65", {{6, 0, 0}, {5, 0, 0}}, false},
        {"/5", {{5, 0, 0}}, true},
        {"/#4'b7,,", {{4, 1, 1}, {7, -2, -1}}, true},
        {"♮3'''1,,,27", {{3, 3, 2}, {1, -3, 0}, {2, 0, 0}, {7, 0, 0}}, false},
    };
    for (const auto& g : good) {
        const auto parsed = parseGraceText(g.text);
        ASSERT_TRUE(parsed.has_value()) << g.text;
        EXPECT_EQ(parsed->notes, g.notes) << g.text;
        EXPECT_EQ(parsed->slash, g.slash) << g.text;
        EXPECT_EQ(graceText(*parsed), g.text);
    }
    for (const char* bad :
         {"", "/", "0", "8", "12345", "5/", "#", "5'''' ", "5',", "x", "5 6", "5''''"}) {
        EXPECT_FALSE(parseGraceText(bad).has_value()) << bad;
    }
}

// Grace notes stay before their note wherever the note goes, and go with it.
TEST_F(GraceNotesOnNotes, GraceNotesAreStoredAndTravelWithTheirNote) {
    const std::vector<std::uint8_t> plain = encodeSongFile(song, song.SongHeader.Title).bytes;
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(kSeven, 1), graces("/#6'5")),
              NoteMarkResult::Done);
    ASSERT_EQ(setNoteMark(ctx, kMainMelodyLine, columnOf(kSeven, 1), NoteMark::Fermata, true),
              NoteMarkResult::Done);
    const Graced one = {{kSeven, "/#6'5"}};
    EXPECT_EQ(graced(song), one);
    EXPECT_EQ(graced(reopened()), one);

    // The measure laid out again around an eighth written before the note.
    const int before = columnOf(kSeven, 1);
    write(kMainMelodyLine, columnOf(6, 1), 3, 1);
    EXPECT_NE(columnOf(kSeven, 1), before);
    EXPECT_EQ(graced(song), one);

    ASSERT_EQ(insertMeasures(ctx, 1, emptyMeasures(song, 1)), MeasureEditResult::Done);
    EXPECT_EQ(graced(song), one);
    const auto copied = copyMeasures(song, MeasureRange{3, 3});
    ASSERT_TRUE(copied.has_value());
    const auto pasted = decodeMeasureBlock(encodeMeasureBlock(*copied));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, *copied);
    ASSERT_EQ(insertMeasures(ctx, 4, *pasted), MeasureEditResult::Done);
    EXPECT_EQ(graced(song), (Graced{one[0], one[0]}));
    ASSERT_EQ(replaceMeasures(ctx, MeasureRange{4, 4}, emptyMeasures(song, 1)),
              MeasureEditResult::Done);
    EXPECT_EQ(graced(song), one);
    ASSERT_EQ(deleteMeasures(ctx, MeasureRange{1, 2}), MeasureEditResult::Done);
    EXPECT_EQ(graced(song), one);
    EXPECT_EQ(graced(reopened()), one);

    // A new pitch keeps them; --mark none leaves them; a rest written over
    // the note takes them.
    const int col = columnOf(kSeven, 0);
    write(kMainMelodyLine, col, 4);
    EXPECT_EQ(graced(song), (Graced{{4, "/#6'5"}}));
    ASSERT_EQ(clearNoteMarks(ctx, kMainMelodyLine, col), NoteMarkResult::Done);
    EXPECT_EQ(graced(song), (Graced{{4, "/#6'5"}}));
    write(kMainMelodyLine, col, kCodeRest);
    EXPECT_TRUE(graced(song).empty());
    const std::vector<std::uint8_t> bytes = encodeSongFile(song, song.SongHeader.Title).bytes;
    const std::string_view magic = "LumoraX1";
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end()), bytes.end());

    // Taken off by the command, the song saves as the plain one again.
    SetUp();
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(2, 0), graces("3")),
              NoteMarkResult::Done);
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(2, 0), GraceNotes{}),
              NoteMarkResult::Done);
    EXPECT_TRUE(graced(song).empty());
    EXPECT_EQ(encodeSongFile(song, song.SongHeader.Title).bytes, plain);
}

// Notes of one pitch side by side: the grace notes stay with their own note
// when a neighbour of the same pitch is written over or a note is put in.
TEST_F(GraceNotesOnNotes, AmongNotesOfOnePitchTheyStayOnTheirOwn) {
    const struct {
        const char* name;
        int gracedNote;     // which of the four 5s has the grace notes
        int changed;        // which one is written over
        std::uint8_t with;  // by what
        int expectedNote;   // which note of the code `expectedCode` has them afterwards
        std::uint8_t expectedCode;
    } cases[] = {
        {"rest over the next", 0, 1, kCodeRest, 0, 6},
        {"rest over the one before", 2, 1, kCodeRest, 1, 6},
        {"rest over the first", 3, 0, kCodeRest, 2, 6},
        {"another pitch before", 2, 1, 4, 1, 6},
        {"another pitch over it", 1, 1, 4, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newSong(kTime44);
        ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 0, "5 5 5 5 |").ok());
        ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(6, 0, c.gracedNote), graces("1")),
                  NoteMarkResult::Done);
        write(kMainMelodyLine, columnOf(6, 0, c.changed), c.with);
        EXPECT_EQ(graced(song), (Graced{{c.expectedCode, "1"}}));
        EXPECT_EQ(song.Extras.graces[kMainMelodyLine].begin()->first,
                  columnOf(c.expectedCode, 0, c.expectedNote));
    }
}

TEST_F(GraceNotesOnNotes, TheyGoOnNotesOfMelodyLinesOnly) {
    const int bar = readSong(song).measures[0].closeBar;
    const struct {
        int line;
        int col;
        NoteMarkResult result;
    } refusals[] = {
        {kMainMelodyLine, bar, NoteMarkResult::NoNote},
        {kMainMelodyLine, bar + 2, NoteMarkResult::NoNote},
        {kChordLine, columnOf(2, 0), NoteMarkResult::NoMelody},
        {kMainMelodyLine, song.SongHeader.EndColumn, NoteMarkResult::NoNote},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(setGraceNotes(ctx, r.line, r.col, graces("5")), r.result) << r.col;
    }
    write(kMainMelodyLine, columnOf(3, 0), kCodeRest);
    const int rest = columnOf(kCodeRest, 0);
    EXPECT_EQ(setGraceNotes(ctx, kMainMelodyLine, rest, graces("5")), NoteMarkResult::NoNote);
    EXPECT_TRUE(song.Extras.empty());
    EXPECT_FALSE(song.ScoreGrid.hasMarks());
}

TEST_F(GraceNotesOnNotes, UndoTheEraserAndRetypingTakeThemOff) {
    std::string title = "t";
    SongHistory history;
    history.reset(song, title);
    const int col = columnOf(kSeven, 1);
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, col, graces("65")), NoteMarkResult::Done);
    ASSERT_TRUE(history.record(song, title));
    const Graced on7 = {{kSeven, "65"}};
    ASSERT_TRUE(history.undo(song, title));
    EXPECT_TRUE(graced(song).empty());
    ASSERT_TRUE(history.redo(song, title));
    EXPECT_EQ(graced(song), on7);

    EditState state;
    state.ToolState = kToolEraser;
    state.CursorRow = kMainMelodyLine;
    state.CursorColumn = static_cast<std::int16_t>(col);
    ApplyTool(ctx, state, ScrollPosition{});
    EXPECT_TRUE(graced(song).empty());
    EXPECT_EQ(song.ScoreGrid.note(col, kMainMelodyLine), kSeven);
    EXPECT_TRUE(messages().empty());

    // Typed again, the measure's notes are new ones: the grace notes of a
    // note whose pitch changes go with it, like its marks.
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(6, 1), graces("/1")),
              NoteMarkResult::Done);
    ASSERT_TRUE(writeJianpuText(ctx, kMainMelodyLine, 1, "5 - 3 2 |").ok());
    EXPECT_EQ(graced(song), (Graced{{6, "/1"}}));
}

// A melody line given another kind loses its notes, and with them their grace
// notes: the song still saves as a file that opens.
TEST_F(GraceNotesOnNotes, ALineOfAnotherKindKeepsNoGraceNotes) {
    ASSERT_TRUE(setLineKind(ctx, 2, kKindMelody));
    ASSERT_TRUE(writeJianpuText(ctx, 2, 0, "5 5 5 5 |").ok());
    const int col = readLineEvents(song, readSong(song), 2)[1].column;
    ASSERT_EQ(setGraceNotes(ctx, 2, col, graces("1")), NoteMarkResult::Done);
    ASSERT_EQ(setNoteMark(ctx, 2, col, NoteMark::Accent, true), NoteMarkResult::Done);
    for (const std::string_view kind : {kKindDrums, kKindLyrics, kKindMelody}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(setLineKind(ctx, 2, kind));
        EXPECT_TRUE(song.Extras.graces[2].empty());
        const Song copy = reopened();
        EXPECT_TRUE(copy.Extras.empty());
    }
}

TEST_F(GraceNotesOnNotes, AFileWhoseGraceNotesAreAmissIsRefused) {
    const int col = columnOf(kSeven, 1);
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, col, graces("/65")), NoteMarkResult::Done);
    const std::vector<std::uint8_t> good = encodeSongFile(song, song.SongHeader.Title).bytes;
    // The grace notes' section is the block's last: line, column, flags, count,
    // then degree, octave and accidental per note.
    const std::size_t entry = good.size() - (1 + 2 + 1 + 1 + 2 * 3);
    ASSERT_EQ(good[entry], kMainMelodyLine);
    ASSERT_EQ(good[entry + 1], col);
    // Before the section's count and header: the note marks' one entry.
    const std::size_t flagEntry = entry - 4 - 6 - 5;
    ASSERT_EQ(good[flagEntry], col);
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } damages[] = {
        {"on a line without a kind", entry, 5},
        {"off its note", entry + 1, static_cast<std::uint8_t>(col + 1)},
        {"unknown flags", entry + 3, 0x03},
        {"no notes", entry + 4, 0},
        {"a count past the section", entry + 4, 3},
        {"degree 0", entry + 5, 0},
        {"degree 8", entry + 5, 8},
        {"four octaves up", entry + 6, 4},
        {"an unknown accidental", entry + 7, 3},
        {"the note's flag gone", flagEntry + 3, 0x01},
    };
    for (const auto& d : damages) {
        std::vector<std::uint8_t> bytes = good;
        bytes[d.at] = d.value;
        EXPECT_NE(decodeSongFile(bytes).error, SongFileError::None) << d.what;
    }
    EXPECT_EQ(decodeSongFile(good).error, SongFileError::None);
}

TEST_F(GraceNotesOnNotes, ClipboardBytesWithDamagedGraceNotesAreRefused) {
    ASSERT_EQ(setGraceNotes(ctx, kMainMelodyLine, columnOf(kSeven, 1), graces("2")),
              NoteMarkResult::Done);
    const auto block = copyMeasures(song, MeasureRange{1, 2});
    ASSERT_TRUE(block.has_value());
    const std::string good = encodeMeasureBlock(*block);
    ASSERT_TRUE(decodeMeasureBlock(good).has_value());
    // The last entry: line, column (in the block), flags, count, one note.
    const std::size_t entry = good.size() - 8;
    ASSERT_EQ(static_cast<std::uint8_t>(good[entry]), kMainMelodyLine);
    const struct {
        const char* what;
        std::size_t at;
        char value;
    } damages[] = {
        {"off its note", entry + 1, 0},
        {"past the block", entry + 1, static_cast<char>(block->width)},
        {"degree 9", entry + 5, 9},
        {"a count past the bytes", entry + 4, 2},
    };
    for (const auto& d : damages) {
        std::string bytes = good;
        bytes[d.at] = d.value;
        EXPECT_FALSE(decodeMeasureBlock(bytes).has_value()) << d.what;
    }
    EXPECT_FALSE(decodeMeasureBlock(good.substr(0, good.size() - 1)).has_value());
    // Without its grace notes, the flag's block is no version 2 block either.
    std::string cut = good.substr(0, entry - 4);
    cut[4] = 2;
    EXPECT_FALSE(decodeMeasureBlock(cut).has_value());
}

}  // namespace
}  // namespace lumora::test
