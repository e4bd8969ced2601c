/*
 * Checks SongHistory, which keeps undo and redo steps of a song together with its title. A caller
 * calls reset with the starting content, then record after each command; record returns false when
 * nothing has changed. Undo and redo write a kept state back into the song and title. Editor
 * builds one starting song plus the EditContext that commands need, and Snapshot with holds
 * compares content by file image, grid, header, title and per-line fields. The tests cover each
 * command kind, a thousand seeded random commands, the saved mark, bytes past EndColumn and at the
 * grid end, step size on a long song, and the step and byte limits.
 */
#include "editing/SongHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SongFixtures.h"
#include "editing/ApplyTool.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsLine.h"
#include "editing/NoteWriter.h"
#include "files/SongFile.h"
#include "harmony/Accompaniment.h"
#include "model/LineKinds.h"
#include "playback/PlaybackState.h"

namespace lumora {
namespace {

// Lines that the constructor turns into a second melody, a drum line and a lyrics line; the
// commands below rely on these kinds.
constexpr int kMelodyLine = 2;
constexpr int kDrumLine = 5;
constexpr int kLyricsLine = 6;

// A song with a melody, a second melody line, a drum line, a lyrics line and
// a sharp, and everything a command needs to change it.
struct Editor {
    // ctx is declared after song, playback and ui, so those members already exist when it is built
    // from them.
    Editor() : song(test::startUpSong()), ctx{song, playback, ui} {
        // One row of scale degrees per measure, four quarters each.
        const int degrees[4][4] = {{1, 3, 5, 3}, {4, 6, 1, 6}, {5, 7, 2, 5}, {6, 1, 3, 6}};
        for (const auto& measure : degrees) {
            // The first write at EndColumn adds the measure, a quarter per two columns.
            const int start = song.SongHeader.EndColumn;
            for (int beat = 0; beat < 4; ++beat) {
                write(1, start + 2 * beat, degree(measure[beat]));
            }
        }
        // The kinds are set before the melody-line write here and before any command opens a lyric
        // box on kLyricsLine.
        setLineKind(ctx, kMelodyLine, kKindMelody);
        setLineKind(ctx, kDrumLine, kKindDrums);
        setLineKind(ctx, kLyricsLine, kKindLyrics);
        write(kMelodyLine, 1, degree(5));
        // The sharp that EraseSharp later finds and erases.
        write(1, 19, kCodeSharp);
        // Two chords by hand; the automatic chords will change the others.
        song.ScoreGrid.note(1, 0) = 96;
        song.ScoreGrid.note(10, 0) = 192;
    }
    // Copying is deleted; each Editor's ctx is built only from that Editor's own members.
    Editor(const Editor&) = delete;

    // Note byte for a scale degree, one above the degree number.
    static std::uint8_t degree(int d) { return static_cast<std::uint8_t>(d + 1); }

    void write(int line, int col, std::uint8_t note, std::uint8_t attr = 0) {
        song.Tracks[static_cast<std::size_t>(line)].writeYin(ctx, static_cast<std::int16_t>(col),
                                                             note, attr);
    }
    // Places the cursor and applies whatever tool state currently holds, the way a mouse click
    // would.
    void click(int row, int col) {
        state.CursorRow = static_cast<std::int16_t>(row);
        state.CursorColumn = static_cast<std::int16_t>(col);
        ApplyTool(ctx, state, scroll);
    }
    // First column of the line whose note byte passes the test, or -1.
    int find(int line, const std::function<bool(std::uint8_t)>& test) const {
        for (int col = 0; col < song.SongHeader.EndColumn; ++col) {
            if (test(song.ScoreGrid.note(col, line))) {
                return col;
            }
        }
        return -1;
    }

    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx;
    std::string title = "小河";
    MelodyTally tally;
    EditState state;
    ScrollPosition scroll;
};

// Cell codes 2 to 8 count as notes; TieMark uses this to click the first note of the line.
bool isNote(std::uint8_t b) {
    return cellCode(b) >= 2 && cellCode(b) <= 8;
}
// Any byte except an empty cell or a bar; used to find a cell that the chord or drum tool can act
// on.
bool isBeatCell(std::uint8_t b) {
    return b != 0 && b != kCodeBar;
}

// Fails the current test if encoding reports an error, but still returns the bytes, so later
// comparisons still run.
std::vector<std::uint8_t> fileImage(const Song& song, const std::string& title) {
    EncodedSong encoded = encodeSongFile(song, title);
    EXPECT_EQ(encoded.error, "");
    return encoded.bytes;
}

// A song's content as the history must bring it back: its file image, and
// what the file leaves out (bytes past EndColumn, the lyrics of other lines).
struct Snapshot {
    // Keeps a full copy of the song as well as its image, since the file leaves out bytes past
    // EndColumn and the lyrics of other lines.
    explicit Snapshot(const Editor& e)
        : song(e.song), title(e.title), image(fileImage(e.song, e.title)) {}
    Song song;
    std::string title;
    std::vector<std::uint8_t> image;
};

::testing::AssertionResult holds(const Editor& e, const Snapshot& s) {
    // Cheapest and broadest check first; the later checks cover what the file image does not hold.
    if (fileImage(e.song, e.title) != s.image) {
        return ::testing::AssertionFailure() << "the file images differ";
    }
    if (!(e.song.ScoreGrid == s.song.ScoreGrid)) {
        return ::testing::AssertionFailure() << "the grids differ";
    }
    if (!(e.song.SongHeader == s.song.SongHeader) || e.title != s.title) {
        return ::testing::AssertionFailure() << "the headers or the titles differ";
    }
    for (std::size_t i = 0; i < kLines; ++i) {
        const track& a = e.song.Tracks[i];
        const track& b = s.song.Tracks[i];
        // Play-state fields are left out on purpose, because the history must neither record nor
        // restore them.
        if (a.LineHao != b.LineHao || a.Volume != b.Volume || a.yueqi_bianhao != b.yueqi_bianhao ||
            a.shuxing != b.shuxing || a.geci != b.geci || a.Chanel != b.Chanel ||
            a.name != b.name) {
            return ::testing::AssertionFailure() << "line " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// A named change applied to an Editor; the name becomes the test's name.
struct Command {
    const char* name;
    std::function<void(Editor&)> run;
};

// Every entry must change the file image, which UndoesAndRedoesExactly asserts before testing the
// history.
const Command kCommands[] = {
    {"MainMelodyNote", [](Editor& e) { e.write(1, 3, Editor::degree(2), 1); }},
    {"MelodyLineNote", [](Editor& e) { e.write(kMelodyLine, 1, Editor::degree(6), 2); }},
    {"TripletGroup",
     [](Editor& e) {
         clickTool(e.state, "Y3LianYin");
         clickTool(e.state, "Y4");
         clickToolTime(e.state, 3);
         e.click(1, 5);
     }},
    {"EraseSharp",
     [](Editor& e) {
         clickTool(e.state, "Rubber");
         e.click(1, e.find(1, [](std::uint8_t b) { return b == kCodeSharp; }));
     }},
    {"TieMark",
     [](Editor& e) {
         clickTool(e.state, "YLianYin");
         e.click(1, e.find(1, isNote));
     }},
    {"Lyrics",
     [](Editor& e) {
         const auto box = openLyricBox(e.song, kLyricsLine, kLyricsLine, 3);
         ASSERT_TRUE(box);
         closeLyricBox(e.song, *box, U"我", e.ui);  // the one note of the melody line above
     }},
    {"ChordCell",
     [](Editor& e) {
         // The answer is queued before the click that asks for it.
         e.ui.chordAnswers.push_back(ChordChoice{224, 5});
         e.click(0, e.find(0, isBeatCell));
     }},
    {"DrumCell",
     [](Editor& e) {
         e.ui.drumAnswers.push_back(std::uint8_t{17});
         e.click(kDrumLine, e.find(kDrumLine, isBeatCell));
     }},
    {"LineName", [](Editor& e) { e.song.Tracks[kMelodyLine].name = "二胡"; }},
    {"LineVolume", [](Editor& e) { e.song.Tracks[kMelodyLine].Volume = 90; }},
    {"LineInstrument", [](Editor& e) { e.song.Tracks[kMelodyLine].yueqi_bianhao = 40; }},
    {"LineChannel", [](Editor& e) { e.song.Tracks[kMelodyLine].Chanel = 5; }},
    {"LineKind", [](Editor& e) { setLineKind(e.ctx, kMelodyLine, kKindLyrics); }},
    {"AutoChords", [](Editor& e) { autoHexian(e.ctx, e.tally); }},
    {"AutoDrums", [](Editor& e) { AutoDrums(e.ctx); }},
    {"AutoBass", [](Editor& e) { autoBassLine(e.ctx, e.tally); }},
    {"KeyChange", [](Editor& e) { changeSongKey(e.ctx, 4); }},
    {"Tempo", [](Editor& e) { e.song.SongHeader.Tempo = 96; }},
    {"Title", [](Editor& e) { e.title = "大河"; }},
};

class EveryCommand : public ::testing::TestWithParam<Command> {};

// Round trip for one command: record, undo back to the first state, redo to the changed one.
TEST_P(EveryCommand, UndoesAndRedoesExactly) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    const Snapshot before(e);
    GetParam().run(e);
    const Snapshot after(e);
    ASSERT_NE(before.image, after.image) << "the command changed nothing";

    ASSERT_TRUE(history.record(e.song, e.title));
    ASSERT_TRUE(history.undo(e.song, e.title));
    EXPECT_TRUE(holds(e, before));
    // After undo the song equals the history's current copy again, so a record must find nothing
    // new.
    EXPECT_FALSE(history.record(e.song, e.title)) << "the kept copy left the song";
    ASSERT_TRUE(history.redo(e.song, e.title));
    EXPECT_TRUE(holds(e, after));
    EXPECT_FALSE(history.record(e.song, e.title));
}

// Each instance is named after its command, for example Commands/EveryCommand.Tempo.
INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });

// Commands with random places and values, as a user might give them.
void randomCommand(Editor& e, std::mt19937& random) {
    // Both bounds are inclusive, so pick(0, end) can click the closing bar itself.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int end = e.song.SongHeader.EndColumn;
    // Clears the tool state so that a tool or mode from the previous command never carries over.
    e.state = EditState{};
    // Twenty equal outcomes: 0 to 9 are distinct commands and 10 to 19 fall to the default, so
    // about half of all commands are note writes.
    switch (pick(0, 19)) {
        case 0:
            clickTool(e.state, "Rubber");
            e.click(pick(1, 2), pick(0, end));
            break;
        case 1:
            clickTool(e.state, "YLianYin");
            e.click(pick(1, 2), pick(0, end));
            break;
        case 2:
            e.ui.chordAnswers.push_back(ChordChoice{static_cast<std::uint8_t>(pick(1, 255)),
                                                    static_cast<std::uint8_t>(pick(0, 9))});
            e.click(0, pick(0, end));
            break;
        case 3:
            // Case 6 may have changed the drum line's kind, so the drum tool is used only while
            // the line is still drums.
            if (e.song.Tracks[kDrumLine].shuxing == kKindDrums) {
                e.ui.drumAnswers.push_back(static_cast<std::uint8_t>(pick(0, 30)));
                e.click(kDrumLine, pick(0, end));
            }
            break;
        case 4:
            for (int line = 2; line < kLines; ++line) {
                if (e.song.Tracks[static_cast<std::size_t>(line)].shuxing == kKindLyrics) {
                    if (auto box = openLyricBox(e.song, static_cast<std::int16_t>(line), 2,
                                                static_cast<std::int16_t>(pick(0, end)))) {
                        closeLyricBox(e.song, *box, std::u32string(pick(0, 3), U'啊'), e.ui);
                    }
                    break;
                }
            }
            break;
        case 5: {
            // Any line from 2 to 20, so both the named lines and plain ones get changed.
            track& t = e.song.Tracks[static_cast<std::size_t>(pick(2, 20))];
            switch (pick(0, 3)) {
                case 0:
                    t.name = "线" + std::to_string(pick(0, 9));
                    break;
                case 1:
                    t.Volume = static_cast<std::int16_t>(pick(0, 127));
                    break;
                case 2:
                    t.yueqi_bianhao = static_cast<std::int16_t>(pick(0, 127));
                    break;
                default:
                    t.Chanel = static_cast<std::uint8_t>(pick(0, 15));
            }
            break;
        }
        case 6: {
            const std::string_view kinds[] = {kKindMelody, kKindDrums, kKindLyrics};
            setLineKind(e.ctx, pick(2, 20), kinds[pick(0, 2)]);
            break;
        }
        case 7:
            switch (pick(0, 3)) {
                case 0:
                    autoHexian(e.ctx, e.tally);
                    break;
                case 1:
                    AutoDrums(e.ctx);
                    break;
                case 2:
                    autoBassLine(e.ctx, e.tally);
                    break;
                default:
                    changeSongKey(e.ctx, static_cast<std::uint8_t>(16 * pick(0, 2) + pick(1, 7)));
            }
            break;
        case 8:
            e.song.SongHeader.Tempo = static_cast<std::int16_t>(pick(60, 200));
            break;
        case 9:
            e.title = "歌" + std::to_string(pick(0, 9));
            break;
        default: {
            // Most commands are note writes, now and then past the end.
            if (pick(0, 3) == 0) {
                // One write in four goes into triplet mode.
                e.state.TripletMode = -1;
            }
            // Every character the Tool toolbar writes: notes, accidentals, dot, dash, marks.
            constexpr std::int16_t kTools[] = {1,  2,  3,  4,  5,  6,  7,  8, 9,
                                               10, 11, 13, 14, 15, 16, 17, 18};
            e.state.ToolState = kTools[pick(0, std::size(kTools) - 1)];
            e.state.TimeCode = static_cast<std::int16_t>(pick(0, 2));
            e.state.OctaveShift = static_cast<std::int16_t>(pick(-1, 1));
            // Columns up to end + 3 also try writes past the end and on bars.
            e.click(pick(1, 2), pick(0, end + 3));
        }
    }
}

TEST(SongHistory, ThousandRandomCommandsUndoToTheFirstSongAndRedoToTheLast) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    const Snapshot first(e);
    std::vector<std::vector<std::uint8_t>> images{first.image};
    // A fixed seed makes every run replay the same commands.
    std::mt19937 random(20240611u);
    // A thousand commands that change the song; refused ones do not count.
    for (int tries = 0; images.size() <= 1000; ++tries) {
        ASSERT_LT(tries, 5000);
        randomCommand(e, random);
        if (history.record(e.song, e.title)) {
            images.push_back(fileImage(e.song, e.title));
        }
    }
    const Snapshot last(e);
    // None of the 1000 steps may be dropped under the default limits.
    ASSERT_EQ(history.undoCount(), 1000u);
    // Whatever the commands made, the reader takes it back.
    for (std::size_t k = 0; k < images.size(); ++k) {
        const DecodedSong decoded = decodeSongFile(images[k]);
        ASSERT_EQ(decoded.error, SongFileError::None) << "state " << k << ": " << decoded.detail;
    }

    // Each undo must give exactly the image recorded one step earlier, from state 1000 down to
    // state 0.
    for (std::size_t k = images.size() - 1; k > 0; --k) {
        ASSERT_TRUE(history.undo(e.song, e.title));
        ASSERT_EQ(fileImage(e.song, e.title), images[k - 1]) << "undo to state " << k - 1;
    }
    EXPECT_FALSE(history.undo(e.song, e.title));
    EXPECT_TRUE(holds(e, first));
    for (std::size_t k = 1; k < images.size(); ++k) {
        ASSERT_TRUE(history.redo(e.song, e.title));
        ASSERT_EQ(fileImage(e.song, e.title), images[k]) << "redo to state " << k;
    }
    EXPECT_FALSE(history.redo(e.song, e.title));
    EXPECT_TRUE(holds(e, last));
}

// Play state, scan positions and the file name are outside content: changing them must not make a
// step, and undo must leave them alone.
TEST(SongHistory, RecordsOnlyContent) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    EXPECT_FALSE(history.record(e.song, e.title));

    // Play state, scan positions and the file name are not the song's content.
    track& melody = e.song.Tracks[1];
    melody.TimeLeft = 77;
    melody.CurrentPlayCOL = 12;
    melody.CurKey = 60;
    e.song.ScanColumn[3] = 40;
    e.song.CurrentFileName = "/tmp/a.MUS";
    EXPECT_FALSE(history.record(e.song, e.title));
    EXPECT_FALSE(history.canUndo());

    // Nor does undo touch them.
    e.write(1, 3, Editor::degree(2), 1);
    ASSERT_TRUE(history.record(e.song, e.title));
    melody.TimeLeft = 78;
    ASSERT_TRUE(history.undo(e.song, e.title));
    // Set after the record, so undo keeping 78 shows it neither saves nor restores TimeLeft.
    EXPECT_EQ(melody.TimeLeft, 78);
    EXPECT_EQ(melody.CurKey, 60);
    EXPECT_EQ(e.song.CurrentFileName, "/tmp/a.MUS");
}

// Starts with one undo and one redo step, so that reset is seen clearing both.
TEST(SongHistory, ResetClearsBothWays) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    e.write(1, 3, Editor::degree(2), 1);
    history.record(e.song, e.title);
    e.song.SongHeader.Tempo = 90;
    history.record(e.song, e.title);
    history.undo(e.song, e.title);
    ASSERT_TRUE(history.canUndo() && history.canRedo());

    history.reset(e.song, e.title);
    const Snapshot now(e);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.undo(e.song, e.title));
    EXPECT_FALSE(history.redo(e.song, e.title));
    EXPECT_TRUE(holds(e, now));
    // Reset also marks the current content as saved.
    EXPECT_TRUE(history.isSaved());
}

// Undo from the third state, then a new change: the redo step is dropped and two undo steps
// remain, first to second and second to the renamed one.
TEST(SongHistory, ANewCommandAfterUndoDropsTheRedoSteps) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    const Snapshot first(e);
    e.write(1, 3, Editor::degree(2), 1);
    history.record(e.song, e.title);
    const Snapshot second(e);
    e.write(1, 1, Editor::degree(7), 1);
    history.record(e.song, e.title);
    history.undo(e.song, e.title);

    e.song.Tracks[kMelodyLine].name = "笛子";
    ASSERT_TRUE(history.record(e.song, e.title));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoCount(), 2u);
    history.undo(e.song, e.title);
    EXPECT_TRUE(holds(e, second));
    history.undo(e.song, e.title);
    EXPECT_TRUE(holds(e, first));
}

// The saved mark follows a state, not a step count: undo and redo back onto it report saved again.
TEST(SongHistory, TheSavedStateComesBackWithUndoAndRedo) {
    Editor e;
    SongHistory history;
    history.reset(e.song, e.title);
    EXPECT_TRUE(history.isSaved());
    e.write(1, 3, Editor::degree(2), 1);
    history.record(e.song, e.title);
    EXPECT_FALSE(history.isSaved());
    history.undo(e.song, e.title);
    EXPECT_TRUE(history.isSaved());
    history.redo(e.song, e.title);
    history.markSaved();
    EXPECT_TRUE(history.isSaved());
    history.undo(e.song, e.title);
    EXPECT_FALSE(history.isSaved());
    // A different command from here never reaches the saved state again.
    e.title = "别的";
    history.record(e.song, e.title);
    history.undo(e.song, e.title);
    EXPECT_FALSE(history.isSaved());
    history.redo(e.song, e.title);
    EXPECT_FALSE(history.isSaved());
}

// Past EndColumn the grid may hold anything an older file left there; it
// comes back as it was through a measure growing and shrinking.
TEST(SongHistory, BytesPastTheEndComeBackExactly) {
    Editor e;
    const int end = e.song.SongHeader.EndColumn;
    test::setCell(e.song, 20, end + 2, 7, 0x13);
    test::setCell(e.song, 4, kLastColumn, 0xFF, 0xFF);
    test::setCell(e.song, 0, kLastColumn - 1, 3, 0);
    SongHistory history;
    history.reset(e.song, e.title);
    const Snapshot first(e);
    // Time code 2 makes the measure wider; setting time code 0 again makes it narrower, shifting
    // the planted bytes both ways.
    e.write(1, 3, Editor::degree(2), 2);  // the measure grows
    ASSERT_TRUE(history.record(e.song, e.title));
    const Snapshot grown(e);
    e.write(1, 3, Editor::degree(2), 0);  // and shrinks again
    ASSERT_TRUE(history.record(e.song, e.title));
    ASSERT_LT(e.song.SongHeader.EndColumn, grown.song.SongHeader.EndColumn);
    const Snapshot shrunk(e);

    history.undo(e.song, e.title);
    EXPECT_TRUE(holds(e, grown));
    history.undo(e.song, e.title);
    EXPECT_TRUE(holds(e, first));
    history.redo(e.song, e.title);
    history.redo(e.song, e.title);
    EXPECT_TRUE(holds(e, shrunk));
}

// Cells that a move of the columns pushes off the end of the grid, or pulls
// in from beyond the old end, come back.
TEST(SongHistory, MovesAtTheEndOfTheGridComeBackExactly) {
    // Each move shifts the columns from kFrom to the grid's end by that amount. Cells that leave
    // the grid must come back on undo, as must cells pulled in from past the old end.
    for (int move : {1, 3, -1, -2}) {
        SCOPED_TRACE(move);
        Editor e;
        constexpr int kFrom = 100;
        for (int col = kFrom; col <= kLastColumn; ++col) {
            test::setCell(e.song, 3, col, static_cast<std::uint8_t>(col % 7 + 1),
                          static_cast<std::uint8_t>(col % 5));
        }
        SongHistory history;
        history.reset(e.song, e.title);
        const Snapshot before(e);
        CellGrid& grid = e.song.ScoreGrid;
        if (move > 0) {
            // Worked example for move 3: the count is kColumns - 103, so the block ends exactly at
            // kColumns and its last three old cells fall off. Columns 100 to 102 are then cleared.
            grid.moveColumns(kFrom, kFrom + move, kColumns - kFrom - move);
            grid.clearColumns(kFrom, move);
        } else {
            // For a negative move the block from kFrom - move slides left onto kFrom, and the last
            // -move columns are cleared.
            grid.moveColumns(kFrom - move, kFrom, kColumns - kFrom + move);
            grid.clearColumns(kColumns + move, -move);
        }
        e.song.SongHeader.EndColumn = static_cast<std::int16_t>(e.song.SongHeader.EndColumn + move);
        ASSERT_TRUE(history.record(e.song, e.title));
        const Snapshot after(e);

        ASSERT_TRUE(history.undo(e.song, e.title));
        EXPECT_TRUE(holds(e, before));
        ASSERT_TRUE(history.redo(e.song, e.title));
        EXPECT_TRUE(holds(e, after));
    }
}

// The step of a note write at the start of a long song holds the changed
// measure, not the moved rest of the score.
TEST(SongHistory, ANoteWriteOnALongSongStoresLittle) {
    Editor e;
    // Every third line from 2 on becomes lyrics, the rest melody, so each extended measure touches
    // many lines.
    for (int line = 2; line < kLines; ++line) {
        setLineKind(e.ctx, line, line % 3 == 0 ? kKindLyrics : kKindMelody);
    }
    while (e.song.SongHeader.EndColumn < 2000) {
        extendScore(e.ctx);
    }
    SongHistory history;
    history.reset(e.song, e.title);
    // The first write also lets the kept lyrics grow their room.
    e.write(1, 5, Editor::degree(2), 1);
    ASSERT_TRUE(history.record(e.song, e.title));
    const std::size_t before = history.memoryBytes();
    e.write(1, 3, Editor::degree(2), 1);  // an eighth: the measure grows by a column
    ASSERT_TRUE(history.record(e.song, e.title));
    // The second step must cost under 8000 bytes, though the write moves about 2000 columns to its
    // right.
    EXPECT_LT(history.memoryBytes() - before, 8000u);
}

// Twelve steps, each a note write and a tempo change.
void limitCommand(Editor& e, int i) {
    e.write(1, 1 + 2 * (i % 4), Editor::degree(1 + i % 7), static_cast<std::uint8_t>(i % 2));
    e.song.SongHeader.Tempo = static_cast<std::int16_t>(100 + i);
}
constexpr int kLimitCommands = 12;

struct Limits {
    const char* name;
    std::size_t steps;
    // When false the limit is kDefaultByteLimit and only steps can drop entries.
    bool bytes;  // limited to about half of what all twelve steps take
};

class HistoryLimits : public ::testing::TestWithParam<Limits> {};

TEST_P(HistoryLimits, DropTheOldestSteps) {
    std::size_t byteLimit = SongHistory::kDefaultByteLimit;
    // A probe history with no limit measures what all twelve steps cost.
    if (GetParam().bytes) {
        Editor probeSong;
        SongHistory probe;
        probe.reset(probeSong.song, probeSong.title);
        const std::size_t bare = probe.memoryBytes();
        for (int i = 0; i < kLimitCommands; ++i) {
            limitCommand(probeSong, i);
            probe.record(probeSong.song, probeSong.title);
        }
        // Worked example: if the bare history takes B bytes and all twelve steps take F, the limit
        // is (B + F) / 2.
        byteLimit = (bare + probe.memoryBytes()) / 2;
    }
    Editor e;
    // The constructor takes the step limit first and the byte limit second.
    SongHistory history(GetParam().steps, byteLimit);
    history.reset(e.song, e.title);
    std::vector<std::vector<std::uint8_t>> images{fileImage(e.song, e.title)};
    for (int i = 0; i < kLimitCommands; ++i) {
        limitCommand(e, i);
        ASSERT_TRUE(history.record(e.song, e.title));
        images.push_back(fileImage(e.song, e.title));
        // The byte limit must hold after every record, not only at the end.
        EXPECT_LE(history.memoryBytes(), byteLimit);
    }

    const std::size_t kept = history.undoCount();
    ASSERT_GT(kept, 0u);
    // Some steps must be dropped, yet at least one must survive.
    ASSERT_LT(kept, static_cast<std::size_t>(kLimitCommands));
    EXPECT_LE(kept, GetParam().steps);
    for (std::size_t k = 0; k < kept; ++k) {
        ASSERT_TRUE(history.undo(e.song, e.title));
    }
    EXPECT_FALSE(history.undo(e.song, e.title));
    // After the oldest steps are dropped, undoing all kept ones lands on images[12 - kept];
    // keeping five gives images[7].
    EXPECT_EQ(fileImage(e.song, e.title), images[kLimitCommands - kept]);
}

INSTANTIATE_TEST_SUITE_P(Limits, HistoryLimits,
                         ::testing::Values(Limits{"Steps", 5, false}, Limits{"Bytes", 1000, true}),
                         [](const ::testing::TestParamInfo<Limits>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumora
