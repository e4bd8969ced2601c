/*
 * Checks saving and opening through SaveSong, OpenSong and encodeSongFile: the start-up song is
 * written byte for byte, a varied song comes back as it was, and stored lines return to their own
 * lines. Saves must either replace the file whole or, on failure, leave the file, the folder and
 * the song untouched. TempFolder gives each test its own folder named by process id and test name,
 * cleared before and after the test, and entries() lists it so tests can check that no temporary
 * file is left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "SongFixtures.h"
#include "files/SongFile.h"
#include "files/SongFileIO.h"
#include "model/LineKinds.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Any character that is not a hex digit is skipped, so spaces and layout are allowed; digits are
// then taken in pairs, and an odd last digit is dropped.
std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the song every start-up creates.
std::vector<std::uint8_t> startUpSongBytes() {
    std::string hex =
        "0000 0600 CEDE B1EA CCE2 0000 0100 0100 0300 7800"     // header
        "1300 4F72 7679 204D 7573 6963 2046 696C 6520 312E 30"  // signature
        "0100 1500 0000 0000 0000 0000 0100";                   // line map
    // The rest of the line map is zero entries.
    for (int i = 0; i < 19; ++i) {
        hex += "0000";
    }
    hex +=
        "0300 0200 0000 0000 0000 0200 0000 0000 0000 0200 0000 0000 0000"
        "0C0C 0000 0000 0000"  // cells: note bytes, then attribute bytes
        "0100 1500 0000 0000 0000"
        "0000 6400 0000 0400 BACD C9F9 0000 0600 BACD C9F9 B2BF 00"
        "0100 6400 0000 0600 D6F7 D0FD C2C9 0000 0600 D6F7 D0FD C2C9 01";
    std::vector<std::uint8_t> bytes = fromHex(hex);
    for (int line = 2; line <= 20; ++line) {
        const std::uint8_t record[] = {
            static_cast<std::uint8_t>(line),     0, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            static_cast<std::uint8_t>(line % 16)};
        bytes.insert(bytes.end(), std::begin(record), std::end(record));
    }
    return bytes;
}

class TempFolder : public ::testing::Test {
  protected:
    TempFolder() {
        // The test name keeps each test's folder apart, and remove_all first clears whatever a
        // crashed earlier run left.
        folder = fs::temp_directory_path() /
                 ("lumora-files-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~TempFolder() override { fs::remove_all(folder); }

    // Directory order is unspecified, so tests only compare it with lists of a single entry.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    fs::path folder;
};

using SongFile = TempFolder;

TEST_F(SongFile, StartUpSongIsWrittenByteForByte) {
    Song song = test::startUpSong();
    EXPECT_EQ(encodeSongFile(song, "无标题").bytes, startUpSongBytes());

    RecordingUiHost ui;
    const std::string path = (folder / "a.MUS").string();
    ASSERT_TRUE(SaveSong(song, path, "无标题", ui).ok);
    EXPECT_EQ(readAll(path), startUpSongBytes());
    // A successful save points the song at the new path and sets the caption from it.
    EXPECT_EQ(song.CurrentFileName, path);
    EXPECT_EQ(ui.caption, "Lumora---" + path);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"a.MUS"});
}

TEST_F(SongFile, SavedSongComesBackAsItWas) {
    Song song = test::startUpSong();
    test::appendRestMeasure(song, 3);
    song.SongHeader.TimeSignature = kTime34;
    song.SongHeader.Diao = 0x22;
    song.SongHeader.Tempo = 96;
    song.SongHeader.Comment = "注释";
    test::setCell(song, 1, 1, 6 | kFlagTie, 0x90);  // a quarter keeps the measure whole
    test::setCell(song, 0, 1, 226, 3);

    track& lyrics = song.Tracks[5];
    lyrics.shuxing = kKindLyrics;
    // Lyrics with full-width spaces, including trailing ones, must come back unchanged.
    lyrics.geci = U"｜我的\u3000歌\u3000\u3000";
    lyrics.name = "歌词一";
    test::setCell(song, 5, 3, kCodeRest);

    track& unused = song.Tracks[9];  // no kind: properties kept, cells not stored
    unused.name = "备用";
    unused.yueqi_bianhao = 40;
    unused.Chanel = 3;
    unused.Volume = 77;
    test::setCell(song, 9, 4, 2);

    song.Tracks[7].shuxing = kKindMelody;  // a kind but no notes
    song.Tracks[1].geci = U"不存";

    RecordingUiHost ui;
    const std::string path = (folder / "song.MUS").string();
    ASSERT_TRUE(SaveSong(song, path, "标题框", ui).ok);
    EXPECT_EQ(song.SongHeader.Title, "无标题");  // only the file takes the title box's text

    Song opened = test::startUpSong();
    // Set before the open and checked after it: opening leaves scan columns alone.
    opened.ScanColumn[3] = 42;
    RecordingUiHost openUi;
    ASSERT_TRUE(OpenSong(opened, path, openUi).ok);

    SongHeaderRecord expectedHeader = song.SongHeader;
    expectedHeader.Title = "标题框";
    expectedHeader.LastLineIndex = 3;  // lines 0, 1, 5 and 7
    EXPECT_EQ(opened.SongHeader, expectedHeader);

    // Lines without a kind store no cells at all, not even their bar lines.
    CellGrid expectedCells = song.ScoreGrid;
    for (int line = 0; line < kLines; ++line) {
        if (song.Tracks[static_cast<std::size_t>(line)].shuxing.empty()) {
            for (int col = 0; col < kColumns; ++col) {
                expectedCells.note(col, line) = 0;
                expectedCells.attr(col, line) = 0;
            }
        }
    }
    EXPECT_TRUE(opened.ScoreGrid == expectedCells);

    EXPECT_EQ(opened.Tracks[5].geci, lyrics.geci);
    EXPECT_EQ(opened.Tracks[5].name, "歌词一");
    // Lyrics on a line that is not of the lyrics kind are not stored.
    EXPECT_TRUE(opened.Tracks[1].geci.empty());
    EXPECT_EQ(opened.Tracks[9].name, "备用");
    EXPECT_EQ(opened.Tracks[9].yueqi_bianhao, 40);
    EXPECT_EQ(opened.Tracks[9].Chanel, 3);
    EXPECT_EQ(opened.Tracks[9].Volume, 77);
    EXPECT_TRUE(opened.Tracks[9].shuxing.empty());
    EXPECT_EQ(opened.Tracks[7].shuxing, "旋律");
    EXPECT_EQ(opened.ScanColumn[3], 42);

    EXPECT_EQ(opened.CurrentFileName, path);
    // An open sets its own caption form, which differs from the one a save sets.
    EXPECT_EQ(openUi.caption, "Lumora2004版---" + path);
    // The open sets the scroll range to the end column, scrolls back to 0, and redraws, fills the
    // grid and shows the header once each.
    EXPECT_EQ(openUi.scrollMax, song.SongHeader.EndColumn);
    EXPECT_EQ(openUi.scrollValue, 0);
    EXPECT_EQ(openUi.redraws, 1);
    EXPECT_EQ(openUi.gridFills, 1);
    EXPECT_EQ(openUi.headerShows, 1);
}

TEST_F(SongFile, StoredLinesReturnToTheirOwnLines) {
    Song song = test::startUpSong();
    test::appendRestMeasure(song);
    song.Tracks[5].shuxing = kKindMelody;
    test::setCell(song, 5, 3, 7, 0x10);
    const std::string path = (folder / "lines.MUS").string();
    RecordingUiHost ui;
    ASSERT_TRUE(SaveSong(song, path, "t", ui).ok);

    Song opened = test::startUpSong();
    ASSERT_TRUE(OpenSong(opened, path, ui).ok);
    EXPECT_EQ(opened.ScoreGrid.note(3, 5), 7);
    EXPECT_EQ(opened.ScoreGrid.attr(3, 5), 0x10);
    EXPECT_EQ(opened.ScoreGrid.note(9, 5), kCodeBar);
    EXPECT_EQ(opened.ScoreGrid.note(3, 2), 0);
    EXPECT_EQ(opened.ScoreGrid.note(0, 2), 0);  // an unused line's cells are not stored
}

TEST_F(SongFile, SavingReplacesTheOldFileWhole) {
    const std::string path = (folder / "x.MUS").string();
    {
        std::ofstream out(path, std::ios::binary);
        // The old file is much longer than the new one, so equal bytes show that none of its tail
        // survives.
        out << std::string(5000, 'z');
    }
    Song song = test::startUpSong();
    RecordingUiHost ui;
    ASSERT_TRUE(SaveSong(song, path, "无标题", ui).ok);
    EXPECT_EQ(readAll(path), startUpSongBytes());
    EXPECT_EQ(entries(), std::vector<std::string>{"x.MUS"});
}

TEST_F(SongFile, FailedSaveChangesNothing) {
    const std::string path = (folder / "keep.MUS").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "old contents";
    }
    Song song = test::startUpSong();
    song.CurrentFileName = "/somewhere/before.MUS";
    song.Caption = "Lumora---/somewhere/before.MUS";

    // Names never fail a save (they are written in a stand-in form); other texts do.
    struct Case {
        std::string path;
        std::string comment;
    };
    // The first three fail while encoding the comment and the last fails because its folder does
    // not exist; each runs on a copy, so every trial starts from the same song.
    const Case cases[] = {
        {path, "歌\xF0\x9F\x8E\xB5"},     // a character GBK has no code for
        {path, "\xFF\xFE"},               // not even UTF-8
        {path, std::string(70000, 'a')},  // longer than a 16-bit length
        {(folder / "missing" / "x.MUS").string(), "ok"},
    };
    for (const Case& c : cases) {
        Song trial = song;
        trial.SongHeader.Comment = c.comment;
        RecordingUiHost ui;
        const FileOutcome outcome = SaveSong(trial, c.path, "ok", ui);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.detail.empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "存盘不成功。请再试一次。");
        EXPECT_EQ(trial.CurrentFileName, "/somewhere/before.MUS");
        EXPECT_EQ(trial.Caption, "Lumora---/somewhere/before.MUS");
        EXPECT_TRUE(ui.caption.empty());
    }
    const auto kept = readAll(path);
    // The file on disk still has its old contents after every failed save.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old contents");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.MUS"});
}

TEST_F(SongFile, FailureAfterWritingLeavesNoTemporaryFile) {
    // The rename over a folder fails once the temporary file is complete.
    const fs::path target = folder / "taken.MUS";
    // A folder at the target path makes the final rename fail after the temporary file is
    // complete.
    fs::create_directory(target);
    Song song = test::startUpSong();
    RecordingUiHost ui;
    const FileOutcome outcome = SaveSong(song, target.string(), "t", ui);
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "存盘不成功。请再试一次。");
    // Only the folder remains: the temporary file was removed and the target was left as it was.
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.MUS"});
    EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace
}  // namespace lumora
