/*
 * Checks that OpenSong refuses damaged or foreign song files and leaves the song it was asked to
 * fill untouched. RawSongFile writes each field of the little-endian format by hand from its
 * members, so a case can spoil exactly one of them. The fixture writes those bytes to one
 * temporary path per process, and expectRefused opens them into a song that already holds work,
 * then compares every part of it, the single message and the UI calls against the state before.
 * Edge values that are accepted and arrays wider than needed are checked as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "SongFixtures.h"
#include "files/SongFile.h"
#include "files/SongFileIO.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// A song file put together field by field, so that a test can spoil any one of
// them: one 2/4 measure of two quarter notes on lines 1 and 5, of two beats
// without a chord on line 0. Columns past the end column hold junk that is
// never read.
struct RawSongFile {
    // 2 is the 2/4 time the cells are laid out for; 3 is refused as unknown.
    std::int16_t timeSignature = 2;
    std::string title = "abc";
    // Three stored lines, 0 to 2, matching storedLines and the first three map entries.
    std::int16_t lastLineIndex = 2;
    // Columns 0 to 4 are read; the end column must stay below the cell columns and within 1 to
    // 10000.
    std::int16_t endColumn = 4;
    // Within the accepted keys; the refusal test shows the ranges around it.
    std::int16_t diao = 3;
    std::int16_t tempo = 120;
    // Compared exactly: another case, another version or a trailing space makes it another format.
    std::string signature = "Orvy Music File 1.0";
    std::uint16_t mapDims = 1;
    std::uint32_t mapCount = 21;
    std::array<std::int16_t, 21> map{0, 1, 5};
    // The cells are a three-dimensional array of plane by column by stored line, each bound
    // counted from cellLowerBound.
    std::uint16_t cellDims = 3;
    std::uint32_t planes = 2;
    std::uint32_t columns = 5;  // endColumn + 1
    std::uint32_t storedLines = 3;
    std::uint32_t cellLowerBound = 0;
    std::uint32_t propCount = 21;
    std::int16_t lineHaoOf5 = 5;
    // Program, channel and volume are checked against the ranges 0 to 127, 0 to 15 and 0 to 127.
    std::int16_t programOf5 = 33;
    std::uint8_t channelOf5 = 5;
    std::int16_t volumeOf5 = 100;
    std::string nameOf5 = "\xB8\xE8";  // 歌 in GBK
    // 和声, 主旋律 and 旋律 in GBK.
    std::array<std::string, 21> kinds{"\xBA\xCD\xC9\xF9", "\xD6\xF7\xD0\xFD\xC2\xC9", "", "", "",
                                      "\xD0\xFD\xC2\xC9"};

    // Every integer is written little-endian and every string as a 16-bit length followed by its
    // raw bytes. The order is header, signature, line map, cells, then line properties; each array
    // starts with its dimension count, then a count and lower bound for each dimension.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        auto u8 = [&](std::uint8_t v) { out.push_back(v); };
        auto u16 = [&](std::uint16_t v) {
            u8(static_cast<std::uint8_t>(v & 0xFF));
            u8(static_cast<std::uint8_t>(v >> 8));
        };
        auto u32 = [&](std::uint32_t v) {
            u16(static_cast<std::uint16_t>(v & 0xFFFF));
            u16(static_cast<std::uint16_t>(v >> 16));
        };
        auto str = [&](const std::string& s) {
            u16(static_cast<std::uint16_t>(s.size()));
            out.insert(out.end(), s.begin(), s.end());
        };
        u16(static_cast<std::uint16_t>(timeSignature));
        str(title);
        // The second string of the header is the comment, left empty.
        str("");
        u16(static_cast<std::uint16_t>(lastLineIndex));
        u16(static_cast<std::uint16_t>(endColumn));
        u16(static_cast<std::uint16_t>(diao));
        u16(static_cast<std::uint16_t>(tempo));
        str(signature);
        u16(mapDims);
        u32(mapCount);
        // The map's lower bound, always written as 0 here.
        u32(0);
        for (std::int16_t entry : map) {
            u16(static_cast<std::uint16_t>(entry));
        }
        u16(cellDims);
        // One count and lower bound for each of the three cell dimensions.
        for (std::uint32_t count : {planes, columns, storedLines}) {
            u32(count);
            u32(cellLowerBound);
        }
        for (std::uint32_t plane = 0; plane < planes; ++plane) {
            for (std::uint32_t col = 0; col < columns; ++col) {
                for (std::uint32_t j = 0; j < storedLines; ++j) {
                    const bool bar = col == 0 || col == 3;
                    const bool beat = col == 1 || col == 2;
                    const auto code = static_cast<std::uint8_t>(j == 0 ? 1 : j + 2);
                    if (plane == 0) {
                        u8(bar ? 12 : beat ? code : col > 4 ? 14 : 0);
                    } else {
                        // Only the note cells carry attribute 0x10.
                        u8(beat ? 0x10 : 0);
                    }
                }
            }
        }
        // The property array: one dimension of propCount records, counted from 0.
        u16(1);
        u32(propCount);
        u32(0);
        // Each record is line number, volume, program, kind, an empty string, name and channel;
        // lines other than 5 get their own index, volume 100, program 0 and channel i % 16.
        for (int i = 0; i < 21; ++i) {
            u16(static_cast<std::uint16_t>(i == 5 ? lineHaoOf5 : i));
            u16(static_cast<std::uint16_t>(i == 5 ? volumeOf5 : 100));
            u16(static_cast<std::uint16_t>(i == 5 ? programOf5 : 0));
            str(kinds[static_cast<std::size_t>(i)]);
            str("");
            str(i == 5 ? nameOf5 : "");
            u8(i == 5 ? channelOf5 : static_cast<std::uint8_t>(i % 16));
        }
        return out;
    }
};

class SongFileOpen : public ::testing::Test {
  protected:
    // One file path per process, removed after each test whatever it held.
    SongFileOpen()
        : path((fs::temp_directory_path() /
                ("lumora-open-test-" + std::to_string(::getpid()) + ".MUS"))
                   .string()) {}
    ~SongFileOpen() override { fs::remove(path); }

    void write(const std::vector<std::uint8_t>& bytes) const {
        // Truncates, so bytes from a longer earlier case cannot stay behind the new ones.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Opens path into a song with some work in it and checks that a refusal changed nothing.
    void expectRefused(const std::string& message, const std::string& what) const {
        // The appended measure, the set cell and the changed name make the song differ from a
        // fresh one, so any partial load would show in the comparisons below.
        Song song = test::startUpSong();
        test::appendRestMeasure(song);
        test::setCell(song, 1, 3, 5, 1);
        song.Tracks[1].name = "work";
        const Song before = song;
        RecordingUiHost ui;
        const FileOutcome outcome = OpenSong(song, path, ui);
        EXPECT_FALSE(outcome.ok) << what;
        ASSERT_EQ(ui.messages.size(), 1u) << what;
        EXPECT_EQ(ui.messages[0].text, message) << what << ": " << outcome.detail;
        EXPECT_TRUE(song.ScoreGrid == before.ScoreGrid) << what;
        EXPECT_EQ(song.SongHeader, before.SongHeader) << what;
        EXPECT_EQ(song.Tracks, before.Tracks) << what;
        EXPECT_EQ(song.CurrentFileName, before.CurrentFileName) << what;
        // A refusal must touch the UI only through its one message: no redraw and no new caption.
        EXPECT_EQ(ui.redraws, 0) << what;
        EXPECT_TRUE(ui.caption.empty()) << what;
    }

    std::string path;
};

TEST_F(SongFileOpen, HandBuiltFileOpensWithLinesInPlace) {
    write(RawSongFile{}.bytes());
    Song song = test::startUpSong();
    RecordingUiHost ui;
    ASSERT_TRUE(OpenSong(song, path, ui).ok);
    EXPECT_EQ(song.SongHeader.Title, "abc");
    EXPECT_EQ(song.ScoreGrid.note(1, 5), 4);  // stored line 2 is line 5
    EXPECT_EQ(song.ScoreGrid.attr(1, 5), 0x10);
    EXPECT_EQ(song.ScoreGrid.note(3, 5), kCodeBar);
    EXPECT_EQ(song.ScoreGrid.note(1, 2), 0);
    EXPECT_EQ(song.Tracks[5].name, "歌");
    EXPECT_EQ(song.Tracks[5].yueqi_bianhao, 33);
    EXPECT_EQ(song.Tracks[5].shuxing, "旋律");
}

TEST_F(SongFileOpen, AnotherSignatureIsAnotherFormat) {
    for (const char* signature : {"orvy music file 1.0", "ORVY MUSIC FILE 1.0",
                                  "Orvy Music File 2.0", "Orvy Music File 1.0 ", ""}) {
        RawSongFile file;
        file.signature = signature;
        write(file.bytes());
        // A wrong signature gets the format message, not the general one the damaged files get.
        expectRefused("文件格式不对，不能打开该文件", signature);
    }
}

TEST_F(SongFileOpen, DamagedFilesAreRefusedWhole) {
    // Each case breaks one rule: an end column of 5 names a column the 5 cell columns do not have,
    // a last line index of 3 needs a fourth stored line, and 10002 columns exceed the grid.
    const std::pair<const char*, std::function<void(RawSongFile&)>> cases[] = {
        {"end column past the cells", [](RawSongFile& f) { f.endColumn = 5; }},
        {"fewer cell columns", [](RawSongFile& f) { f.columns = 4; }},
        {"more stored lines than cells", [](RawSongFile& f) { f.lastLineIndex = 3; }},
        {"fewer stored lines", [](RawSongFile& f) { f.storedLines = 2; }},
        {"map entry 21", [](RawSongFile& f) { f.map[7] = 21; }},
        {"map entry -1", [](RawSongFile& f) { f.map[1] = -1; }},
        {"end column 0", [](RawSongFile& f) { f.endColumn = 0; }},
        {"end column 10001", [](RawSongFile& f) { f.endColumn = 10001; }},
        {"last line index 21", [](RawSongFile& f) { f.lastLineIndex = 21; }},
        {"last line index -2", [](RawSongFile& f) { f.lastLineIndex = -2; }},
        {"map of 20", [](RawSongFile& f) { f.mapCount = 20; }},
        {"map of two dimensions", [](RawSongFile& f) { f.mapDims = 2; }},
        {"cells of two dimensions", [](RawSongFile& f) { f.cellDims = 2; }},
        {"three planes", [](RawSongFile& f) { f.planes = 3; }},
        {"cells counted from 1", [](RawSongFile& f) { f.cellLowerBound = 1; }},
        {"cells wider than the grid", [](RawSongFile& f) { f.columns = 10002; }},
        {"properties of 20 lines", [](RawSongFile& f) { f.propCount = 20; }},
        {"line number of another line", [](RawSongFile& f) { f.lineHaoOf5 = 6; }},
        {"program 128", [](RawSongFile& f) { f.programOf5 = 128; }},
        {"channel 16", [](RawSongFile& f) { f.channelOf5 = 16; }},
        {"name not GBK", [](RawSongFile& f) { f.nameOf5 = "\xFF\xFF"; }},
        {"half a character", [](RawSongFile& f) { f.nameOf5 = "\xB8"; }},
        {"unknown time signature", [](RawSongFile& f) { f.timeSignature = 3; }},
    };
    for (const auto& [what, spoil] : cases) {
        RawSongFile file;
        spoil(file);
        write(file.bytes());
        expectRefused("不能打开文件。", what);
    }
}

// The keys the key dialog gives, the tempo slider's range and the volume slider's.
TEST_F(SongFileOpen, HeaderValuesNoLumoraWritesAreRefused) {
    // The refused values lie just outside the accepted ranges, or far beyond them: tempo outside
    // 60 to 200 and volume outside 0 to 127.
    const std::pair<const char*, std::function<void(RawSongFile&)>> refused[] = {
        {"key 0", [](RawSongFile& f) { f.diao = 0; }},
        {"key 8", [](RawSongFile& f) { f.diao = 8; }},
        {"key 16, a sharp without a letter", [](RawSongFile& f) { f.diao = 16; }},
        {"key 24", [](RawSongFile& f) { f.diao = 24; }},
        {"key 40", [](RawSongFile& f) { f.diao = 40; }},
        {"key 51, a third accidental", [](RawSongFile& f) { f.diao = 51; }},
        {"key -29", [](RawSongFile& f) { f.diao = -29; }},
        {"key -32768", [](RawSongFile& f) { f.diao = -32768; }},
        {"tempo 59", [](RawSongFile& f) { f.tempo = 59; }},
        {"tempo 4", [](RawSongFile& f) { f.tempo = 4; }},
        {"tempo 0", [](RawSongFile& f) { f.tempo = 0; }},
        {"tempo -32768", [](RawSongFile& f) { f.tempo = -32768; }},
        {"tempo 201", [](RawSongFile& f) { f.tempo = 201; }},
        {"tempo 32767", [](RawSongFile& f) { f.tempo = 32767; }},
        {"volume -1", [](RawSongFile& f) { f.volumeOf5 = -1; }},
        {"volume 128", [](RawSongFile& f) { f.volumeOf5 = 128; }},
        {"volume -32768", [](RawSongFile& f) { f.volumeOf5 = -32768; }},
    };
    for (const auto& [what, spoil] : refused) {
        RawSongFile file;
        spoil(file);
        write(file.bytes());
        expectRefused("不能打开文件。", what);
    }

    // Each accepted key is paired with both ends of the tempo and volume ranges, and all three
    // values must come through unchanged.
    for (const std::int16_t diao : {1, 7, 17, 23, 33, 39}) {
        for (const auto& [tempo, volume] :
             {std::pair<std::int16_t, std::int16_t>{60, 0}, {200, 127}}) {
            RawSongFile file;
            file.diao = diao;
            file.tempo = tempo;
            file.volumeOf5 = volume;
            write(file.bytes());
            Song song = test::startUpSong();
            RecordingUiHost ui;
            const FileOutcome outcome = OpenSong(song, path, ui);
            ASSERT_TRUE(outcome.ok) << diao << " " << tempo << ": " << outcome.detail;
            EXPECT_EQ(song.SongHeader.Diao, diao);
            EXPECT_EQ(song.SongHeader.Tempo, tempo);
            EXPECT_EQ(song.Tracks[5].Volume, volume);
        }
    }
}

TEST_F(SongFileOpen, TruncatedFilesAreRefused) {
    const std::vector<std::uint8_t> whole = RawSongFile{}.bytes();
    // Cuts range from an empty file to one that lacks only its final byte; every one must be
    // refused, never filled in.
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{20},
                             std::size_t{30}, std::size_t{60}, std::size_t{110}, std::size_t{150},
                             whole.size() - 40, whole.size() - 1}) {
        write({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)});
        expectRefused("不能打开文件。", "kept " + std::to_string(keep));
    }
}

TEST_F(SongFileOpen, MissingFileAndBytesAfterTheRecord) {
    fs::remove(path);
    // A missing file gets the same message as a damaged one.
    expectRefused("不能打开文件。", "missing");

    std::vector<std::uint8_t> longer = RawSongFile{}.bytes();
    // Bytes after a complete record are ignored, not treated as damage.
    longer.insert(longer.end(), 100, 0xEE);
    write(longer);
    Song song = test::startUpSong();
    RecordingUiHost ui;
    EXPECT_TRUE(OpenSong(song, path, ui).ok);
}

TEST(SongFileDecode, WiderArraysThanNeededAreRead) {
    RawSongFile file;
    file.columns = 7;
    file.storedLines = 4;
    file.map[3] = 9;
    // Decodes straight from bytes, without a file or a song.
    const DecodedSong decoded = decodeSongFile(file.bytes());
    ASSERT_EQ(decoded.error, SongFileError::None) << decoded.detail;
    // Only columns 0..EndColumn of the first LastLineIndex + 1 stored lines are taken.
    EXPECT_EQ(decoded.contents.grid.note(1, 5), 4);
    // Column 5 holds junk 14 in the file, but it lies past the end column, so it is not read.
    EXPECT_EQ(decoded.contents.grid.note(5, 5), 0);
    EXPECT_EQ(decoded.contents.grid.note(1, 9), 0);
}

}  // namespace
}  // namespace lumora
