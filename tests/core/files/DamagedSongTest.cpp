/*
 * Checks that songs the editor cannot make are refused whole when opened from disk, and that the
 * same songs built in memory still let every consumer finish with bounded output. Each Damage
 * pairs a label with a change made to a fresh wholeSong. The DamagedSong fixture saves the result
 * to a temporary file, reopens it into a start-up song, and expects one fixed message and an
 * unchanged song. The DamagedInMemory fixture skips the file: it runs MIDI export, MusicXML
 * export, playback, the score view and the printed sheet over the changed song against fixed
 * ceilings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "PlayFixture.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "files/SongCheck.h"
#include "files/SongFile.h"
#include "files/SongFileIO.h"
#include "view/RecordingCanvas.h"
#include "view/RecordingSheetCanvas.h"
#include "view/Renderer.h"
#include "view/SheetLayout.h"
#include "view/SheetPainter.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Two 4/4 measures: four quarter notes on the main melody, rests on line 5 (a
// melody line) and on the chord line. Every case below spoils it in one way.
Song wholeSong() {
    // The two rest measures provide the columns. With i = 3 the loop writes code 5 into column 7,
    // so the notes sit on columns 1, 3, 5 and 7 with codes 2 to 5, and the even columns are not
    // written.
    Song song = test::startUpSong();
    test::appendRestMeasure(song);
    test::appendRestMeasure(song);
    song.Tracks[5].shuxing = kKindMelody;
    for (int i = 0; i < 4; ++i) {
        test::setCell(song, kMainMelodyLine, 1 + 2 * i, static_cast<std::uint8_t>(2 + i));
    }
    return song;
}

// what labels every failure message; spoil changes a song in place and is always handed a fresh
// wholeSong.
struct Damage {
    const char* what;
    std::function<void(Song&)> spoil;
};

// Songs the editor cannot make, each one as a damaged file holds it.
const Damage kDamages[] = {
    {"a code outside the editor's set", [](Song& s) { test::setCell(s, 1, 3, 19); }},
    {"a note byte with its high bit", [](Song& s) { test::setCell(s, 5, 1, 0x82); }},
    {"a triplet flag on a lone note", [](Song& s) { test::setCell(s, 5, 1, 3 | kFlagTriplet); }},
    {"a triplet flag on a dash", [](Song& s) { test::setCell(s, 5, 1, kCodeDash | kFlagTriplet); }},
    {"a triplet group of mixed values",
     [](Song& s) {
         // The first two cells share attribute 1 and the third has 2, so the three flagged cells
         // form one group whose values disagree.
         test::setCell(s, 5, 1, 3 | kFlagTriplet, 1);
         test::setCell(s, 5, 2, 3 | kFlagTriplet, 1);
         test::setCell(s, 5, 3, 3 | kFlagTriplet, 2);
     }},
    {"a tie on a rest", [](Song& s) { test::setCell(s, 5, 1, kCodeRest | kFlagTie); }},
    {"a tie on a bar line", [](Song& s) { test::setCell(s, 5, 9, kCodeBar | kFlagTie); }},
    {"a note of no time", [](Song& s) { test::setCell(s, 5, 1, 4, 8); }},
    {"an unknown kind", [](Song& s) { s.Tracks[5].shuxing = "歌调"; }},
    {"the chord kind on line 5", [](Song& s) { s.Tracks[5].shuxing = kKindChord; }},
    {"the main melody kind on line 5", [](Song& s) { s.Tracks[5].shuxing = kKindMainMelody; }},
    {"a melody kind on line 0", [](Song& s) { s.Tracks[0].shuxing = kKindMelody; }},
    {"a main melody measure an eighth short", [](Song& s) { test::setCell(s, 1, 3, 3, 1); }},
    {"a main melody measure a beat long", [](Song& s) { test::setCell(s, 1, 2, kCodeDash); }},
    {"a bar line missing on line 5", [](Song& s) { test::setCell(s, 5, 9, kCodeRest); }},
    {"a bar line only on line 5", [](Song& s) { test::setCell(s, 5, 2, kCodeBar); }},
    {"a cell at the end column", [](Song& s) { test::setCell(s, 5, 19, 3); }},
    {"no closing bar at the end column",
     [](Song& s) { s.SongHeader.EndColumn = static_cast<std::int16_t>(17); }},
    {"a chord pattern beyond the table", [](Song& s) { test::setCell(s, 0, 1, 0x60, 31); }},
    {"a drum pattern beyond the table",
     [](Song& s) {
         // The line's kind is set to drums before the cell is written, so the pattern number sits
         // on a drum line as the label says.
         s.Tracks[5].shuxing = kKindDrums;
         test::setCell(s, 5, 1, kCodeRest, 51);
     }},
    {"a drum line holding a note",
     [](Song& s) {
         s.Tracks[5].shuxing = kKindDrums;
         test::setCell(s, 5, 1, 3);
     }},
};

// Gives each test a file path in the temporary directory, named with the process id so test
// processes running at once do not share a file.
class DamagedSong : public ::testing::Test {
  protected:
    DamagedSong()
        : path((fs::temp_directory_path() /
                ("lumora-damaged-" + std::to_string(::getpid()) + ".MUS"))
                   .string()) {}
    // fs::remove returns false without throwing when the test wrote no file.
    ~DamagedSong() override { fs::remove(path); }

    std::string path;
};

// This is the baseline for the next test: the undamaged song saves, reopens and raises no message,
// so any refusal there comes from the damage alone.
TEST_F(DamagedSong, TheWholeSongOpens) {
    Song song = wholeSong();
    RecordingUiHost ui;
    ASSERT_TRUE(SaveSong(song, path, "t", ui).ok);
    Song opened = test::startUpSong();
    const FileOutcome outcome = OpenSong(opened, path, ui);
    EXPECT_TRUE(outcome.ok) << outcome.detail;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DamagedSong, IsRefusedWholeOnOpen) {
    for (const Damage& damage : kDamages) {
        Song damaged = wholeSong();
        damage.spoil(damaged);
        RecordingUiHost saveUi;
        // The writer must store each damaged song, otherwise the open below would test nothing.
        ASSERT_TRUE(SaveSong(damaged, path, "t", saveUi).ok) << damage.what;

        Song song = test::startUpSong();
        // The grid, tracks and header must all match this copy afterwards, so a refused file
        // leaves nothing half loaded in the target.
        const Song before = song;
        RecordingUiHost ui;
        const FileOutcome outcome = OpenSong(song, path, ui);
        EXPECT_FALSE(outcome.ok) << damage.what;
        ASSERT_EQ(ui.messages.size(), 1u) << damage.what;
        EXPECT_EQ(ui.messages[0].text, kCannotOpenMessage) << damage.what;
        EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid) << damage.what;
        EXPECT_EQ(song.Tracks, before.Tracks) << damage.what;
        EXPECT_EQ(song.SongHeader, before.SongHeader) << damage.what;
    }
}

TEST_F(DamagedSong, LyricsOnAMelodyLineAreRefused) {
    // The writer stores no lyrics for a melody line; a file whose lyrics line
    // has become a melody line (歌词 and 旋律 take four bytes each) holds some.
    Song song = wholeSong();
    song.Tracks[5].shuxing = kKindLyrics;
    song.Tracks[5].geci = U"｜啊";
    // Encodes in memory rather than saving, so the bytes can be edited before decoding.
    std::vector<std::uint8_t> bytes = encodeSongFile(song, "t").bytes;
    const std::vector<std::uint8_t> lyrics = {0xB8, 0xE8, 0xB4, 0xCA};
    const std::vector<std::uint8_t> melody = {0xD0, 0xFD, 0xC2, 0xC9};
    // Finds the first run of the four kind bytes. The replacement is the same length, so the copy
    // moves no later byte.
    const auto at = std::search(bytes.begin(), bytes.end(), lyrics.begin(), lyrics.end());
    ASSERT_NE(at, bytes.end());
    std::copy(melody.begin(), melody.end(), at);
    const DecodedSong decoded = decodeSongFile(bytes);
    EXPECT_EQ(decoded.error, SongFileError::Unreadable);
    EXPECT_EQ(decoded.detail, "line 5 holds lyrics but is no lyrics line");
}

TEST(SongFileFault, CellsOnALineWithoutAKind) {
    const EncodedSong encoded = encodeSongFile(wholeSong(), "t");
    DecodedSong decoded = decodeSongFile(encoded.bytes);
    ASSERT_EQ(decoded.error, SongFileError::None) << decoded.detail;
    // An empty string means no fault; once one cell of the decoded grid holds a rest code,
    // songFileFault must name something.
    EXPECT_EQ(songFileFault(decoded.contents), "");
    decoded.contents.grid.note(3, 7) = kCodeRest;
    EXPECT_NE(songFileFault(decoded.contents), "");
}

// What the editor can make, or the writer drops, but the players must still
// walk through: dashes with no note before them, a tie on the last note.
const Damage kOddButWritable[] = {
    {"dashes without a note",
     [](Song& s) {
         for (int col : {1, 3, 5, 7}) {
             test::setCell(s, 1, col, kCodeDash);
         }
     }},
    {"a tie on the last note", [](Song& s) { test::setCell(s, 1, 7, 5 | kFlagTie); }},
    {"lyrics on a melody line", [](Song& s) { s.Tracks[5].geci = U"｜啊"; }},
};

// The same songs built in memory, past the reader: every player, export and
// drawing ends, with output bounded by the song's length.
class DamagedInMemory : public test::PlayFixture {
  protected:
    void expectBounded(const char* what) {
        // ExportMidi is handed the song itself; the song is put back from this copy before
        // playback, so both start from the same song.
        const Song kept = song;
        MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        EXPECT_FALSE(buffer.overflowed) << what;
        // Two measures: a few dozen events per line and beat at the very most.
        EXPECT_LT(buffer.MidiWritePos(), 20'000u) << what;
        std::string error;
        // midiFileImage gives an empty image when it fails and says why in error, which is printed
        // with the label.
        EXPECT_FALSE(midiFileImage(buffer, error).empty()) << what << ": " << error;

        // The document must reach its closing root tag, so the export did not stop part way.
        EXPECT_NE(musicXmlDocument(song).find("</score-partwise>"), std::string::npos) << what;

        song = kept;
        // playThrough must come back under 200000; a larger figure is reported as playback that
        // never ended.
        EXPECT_LT(playThrough(), 200000) << what << ": playback never ended";

        // The score view over all its columns and the printed sheet.
        test::RecordingCanvas canvas;
        const auto columns = static_cast<std::int16_t>(song.SongHeader.EndColumn + 2);
        MPaintAll(song, {}, {.F = 0, .V = 0, .LastViewColumn = columns, .LastViewRow = 6}, canvas);
        const NominalSheetMetrics metrics;
        const SheetLayout sheet =
            layoutSheet(song, metrics, sheetPaper(210, 297), SheetOptions{true, {}, {}});
        EXPECT_EQ(sheet.pages.size(), 1u) << what;
        test::RecordingSheetCanvas paper;
        for (int page = 0; page < static_cast<int>(sheet.pages.size()); ++page) {
            paintSheetPage(song, metrics, sheet, page, paper);
        }
        // Adds up everything the score view and the sheet drew, bounded like the MIDI output.
        const std::size_t drawn = canvas.texts.size() + canvas.lines.size() +
                                  canvas.pictures.size() + canvas.marks.size() + paper.drawn();
        EXPECT_LT(drawn, 20'000u) << what;
    }
};

// Runs the refused table and the writable table through the same checks, each case on a fresh
// wholeSong.
TEST_F(DamagedInMemory, ExportsAndPlaysBounded) {
    for (const auto& cases :
         {std::span<const Damage>(kDamages), std::span<const Damage>(kOddButWritable)}) {
        for (const Damage& damage : cases) {
            song = wholeSong();
            damage.spoil(song);
            expectBounded(damage.what);
        }
    }
}

TEST_F(DamagedInMemory, EveryCellValueOnEveryKindOfLine) {
    // Each byte value in every cell of a measure, with zero-time and odd
    // attribute bytes, on each kind of line and on lines 0 and 1.
    const char* kinds[] = {"旋律", "打击乐器", "歌词", "和声", "主旋律", "歌调"};
    for (const char* kind : kinds) {
        // value runs 0, 7, ..., 252, which is 37 values. The casts wrap, so at value 252 column 8
        // gets code 260 - 256 = 4 and attribute 764 - 512 = 252.
        for (int value = 0; value < 256; value += 7) {
            song = wholeSong();
            song.Tracks[5].shuxing = kind;
            for (int col = 1; col < 9; ++col) {
                for (int line : {0, 1, 5}) {
                    test::setCell(song, line, col, static_cast<std::uint8_t>(value + col),
                                  static_cast<std::uint8_t>(value * 3 + col));
                }
            }
            expectBounded(kind);
        }
    }
}

TEST_F(DamagedInMemory, NoBarLinesOnTheMainMelody) {
    song = wholeSong();
    for (int col = 0; col < kColumns; ++col) {
        // Every column of the main melody line, bar lines included, becomes a default Cell, so no
        // measure boundary is left on it.
        song.ScoreGrid.setCell(col, kMainMelodyLine, Cell{});
    }
    expectBounded("an empty main melody");
}

}  // namespace
}  // namespace lumora
