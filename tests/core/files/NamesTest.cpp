/*
 * Checks how song names that GBK cannot hold are saved and opened again. recordNameOf turns a
 * UTF-8 name into the GBK text of the record, and flags whether characters were stood in for and
 * whether the text was cut to 65535 bytes. SaveSong writes those record names and, only when some
 * name differs from its record, a block of full names that OpenSong uses to give the names back
 * whole. decodeSongFile shows the record as a plain reader sees it, and it refuses full names that
 * disagree with their record.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SongFixtures.h"
#include "files/GbkCodec.h"
#include "files/NamesSection.h"
#include "files/SongFile.h"
#include "files/SongFileIO.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Gives the GBK bytes of a UTF-8 test text; value() assumes the encode succeeds, so pass only
// characters GBK has codes for.
std::string gbk(std::string_view utf8) {
    GbkEncoder encoder;
    return encoder.encode(utf8).value();
}

// Joins times copies of piece; a count of 0 gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Looks for the magic text that opens the block of full names; a match anywhere in the bytes
// counts, so this only tells whether the block was written.
bool holdsExtensionBlock(const std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view magic = "LumoraX1";
    return std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end()) != bytes.end();
}

TEST(RecordName, IsTheNameOrItsStandIn) {
    struct Case {
        std::string name;
        std::string record;
        bool replaced;
        bool cut;
    };
    // Traced cuts: 40000 中 are 80000 GBK bytes, and a cut at 65535 would split a character, so
    // 32767 characters (65534 bytes) stay; 65534 'a' plus 中 would need 65536 bytes, so the whole 中
    // is dropped; 70000 ♭ each become 'b' and are then cut to 65535, which sets both flags.
    const Case cases[] = {
        {"小号 Violin", gbk("小号 Violin"), false, false},
        {"B♭ Trumpet", "Bb Trumpet", true, false},
        {"F♯ 小号", "F# " + gbk("小号"), true, false},
        {"🎵", "?", true, false},
        {"A\xFF\xFE"
         "B",
         "A??B", true, false},              // bytes that are no UTF-8
        {"x\xE4\xB8", "x??", true, false},  // a character cut short
        {std::string(70000, 'a'), std::string(65535, 'a'), false, true},
        // Two GBK bytes a character: the cut falls at a character's end, not inside one.
        {repeated("中", 40000), repeated(gbk("中"), 32767), false, true},
        {std::string(65534, 'a') + "中", std::string(65534, 'a'), false, true},
        {repeated("♭", 70000), std::string(65535, 'b'), true, true},
    };
    GbkEncoder encoder;
    for (const Case& c : cases) {
        const RecordName record = recordNameOf(c.name, encoder);
        // Only the first 20 bytes of the name go into the message, so the 70000-byte cases do not
        // flood the output.
        EXPECT_EQ(record.gbk, c.record) << c.name.substr(0, 20);
        EXPECT_EQ(record.replaced, c.replaced) << c.name.substr(0, 20);
        EXPECT_EQ(record.cut, c.cut) << c.name.substr(0, 20);
    }
}

// Gives the tests a temporary folder named with the process id, and removes it with everything in
// it after each test.
class Names : public ::testing::Test {
  protected:
    Names() {
        folder = fs::temp_directory_path() / ("lumora-names-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~Names() override { fs::remove_all(folder); }

    std::vector<std::uint8_t> readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST_F(Names, ASaveKeepsNamesGbkCannotHoldAndAnOpenShowsThemWhole) {
    Song song = test::startUpSong();
    const std::string title = "B♭ Blues 🎵";
    song.Tracks[0].name = "B♭ Trumpet";
    song.Tracks[1].name =
        "A\xFF\xFE"
        "B";
    song.Tracks[2].name = repeated("中", 40000);
    song.Tracks[3].name = "小号";
    const std::string path = (folder / "names.MUS").string();
    RecordingUiHost ui;
    const FileOutcome saved = SaveSong(song, path, title, ui);
    ASSERT_TRUE(saved.ok) << saved.detail;
    EXPECT_TRUE(ui.messages.empty());
    // One warning for the three names stood in for, one for the name cut.
    ASSERT_EQ(saved.warnings.size(), 2u);
    // rfind with position 0 only matches at the start, so this checks that the warning begins with
    // the count of names.
    EXPECT_EQ(saved.warnings[0].rfind("3个名称含有GBK不能表示的字符", 0), 0u) << saved.warnings[0];
    EXPECT_NE(saved.warnings[1].find("超过65535字节"), std::string::npos) << saved.warnings[1];

    // The record alone holds the stand-ins, as a reader of the record sees them.
    const std::vector<std::uint8_t> bytes = readAll(path);
    DecodedSong decoded = decodeSongFile(bytes);
    ASSERT_EQ(decoded.error, SongFileError::None) << decoded.detail;
    EXPECT_EQ(decoded.contents.header.Title, "Bb Blues ?");
    EXPECT_EQ(decoded.contents.lines[0].name, "Bb Trumpet");
    EXPECT_EQ(decoded.contents.lines[1].name, "A??B");
    EXPECT_EQ(decoded.contents.lines[2].name, repeated("中", 32767));
    EXPECT_EQ(decoded.contents.lines[3].name, "小号");

    Song opened = test::startUpSong();
    ASSERT_TRUE(OpenSong(opened, path, ui).ok);
    EXPECT_EQ(opened.SongHeader.Title, title);
    EXPECT_EQ(opened.Tracks[0].name, "B♭ Trumpet");
    // Bytes that were not UTF-8 come back as one U+FFFD each, because the full name that was kept
    // is the replaced text, not the raw bytes.
    EXPECT_EQ(opened.Tracks[1].name,
              "A\uFFFD\uFFFD"
              "B");
    EXPECT_EQ(opened.Tracks[2].name, repeated("中", 40000));
    EXPECT_EQ(opened.Tracks[3].name, "小号");
    EXPECT_TRUE(opened.Extras.names.lines[3].empty());

    // Saved again as it came, the file is the same.
    const std::string again = (folder / "again.MUS").string();
    ASSERT_TRUE(SaveSong(opened, again, opened.SongHeader.Title, ui).ok);
    // Saving the reopened song gives the same bytes, so the record and the block of full names are
    // both rebuilt exactly from what open restored.
    EXPECT_EQ(readAll(again), bytes);
}

TEST_F(Names, NamesThatFitGbkLeaveNoTraceInTheFile) {
    Song song = test::startUpSong();
    song.Tracks[0].name = "小号";
    song.Tracks[1].name = "Bb Trumpet";
    Song plain = song;
    // The expected bytes come from a copy taken before the stale full name is added, so they show
    // the file as the names alone would give it.
    const std::vector<std::uint8_t> expected = encodeSongFile(plain, "歌").bytes;
    // A full name the song no longer has goes at the save.
    song.Extras.names.lines[2] = "left from an earlier name";
    const std::string path = (folder / "plain.MUS").string();
    RecordingUiHost ui;
    const FileOutcome saved = SaveSong(song, path, "歌", ui);
    ASSERT_TRUE(saved.ok);
    EXPECT_TRUE(saved.warnings.empty());
    // The save clears the full names on the song itself once every name fits GBK.
    EXPECT_TRUE(song.Extras.names.empty());
    const std::vector<std::uint8_t> bytes = readAll(path);
    EXPECT_FALSE(holdsExtensionBlock(bytes));
    EXPECT_EQ(bytes, expected);
}

TEST(NamesCheck, FullNamesMustBelongToTheRecord) {
    struct Case {
        std::string title;
        std::string fullTitle;
        std::string lineName;
        std::string fullLineName;
        std::string fault;
    };
    // A full title equal to the record title is still refused, since a full name is only stored
    // when it differs from its record; "C♭ Horn" would record as "Cb Horn", not "Bb Trumpet".
    const Case cases[] = {
        {"Bb Blues", "Other", "", "", "the full title does not match the title of the record"},
        {"Bb Blues", "Bb Blues", "", "", "the full title does not match the title of the record"},
        {"ok", "", "Bb Trumpet", "C♭ Horn", "line 1's full name does not match its record"},
        {"ok", "", "Violin", "Violin", "line 1's full name does not match its record"},
        {"ok", "", "?", "\xFF", "a full name is empty or not valid UTF-8"},
    };
    for (const Case& c : cases) {
        Song song = test::startUpSong();
        song.Tracks[0].name = c.lineName;
        song.Extras.names.title = c.fullTitle;
        song.Extras.names.lines[0] = c.fullLineName;
        // The encoder writes the full names as given and reports no error, so each of these faults
        // first shows up when the bytes are decoded.
        const EncodedSong encoded = encodeSongFile(song, c.title);
        ASSERT_TRUE(encoded.error.empty()) << encoded.error;
        const DecodedSong decoded = decodeSongFile(encoded.bytes);
        EXPECT_EQ(decoded.error, SongFileError::Unreadable) << c.fault;
        EXPECT_EQ(decoded.detail, c.fault);
    }
}

}  // namespace
}  // namespace lumora
