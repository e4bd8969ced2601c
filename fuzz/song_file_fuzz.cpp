// Feeds arbitrary bytes to the song-file reader. A file the reader accepts is
// one the user can open, so it must also survive a save: the writer takes it,
// reading the written bytes back gives the same header, cells and line
// properties (less what a save drops on purpose), and writing that again gives
// the very same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>

#include "files/SongFile.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"

namespace {

using namespace lumora;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "song file round trip: %s\n", what);
        __builtin_trap();
    }
}

bool sameLine(const LineRecord& a, const LineRecord& b) {
    return a.LineHao == b.LineHao && a.Volume == b.Volume && a.yueqi_bianhao == b.yueqi_bianhao &&
           a.shuxing == b.shuxing && a.geci == b.geci && a.name == b.name && a.Chanel == b.Chanel;
}

// What a save followed by an open should give back: the cells of lines without
// a kind are not stored, lyrics are kept only on lyrics lines, and the stored
// line count is recounted from the kinds.
SongFileContents expectedAfterSave(const SongFileContents& opened) {
    SongFileContents expected = opened;
    int kinds = 0;
    for (int line = 0; line < kLines; ++line) {
        LineRecord& rec = expected.lines[static_cast<std::size_t>(line)];
        if (rec.shuxing != kKindLyrics) {
            rec.geci.clear();
        }
        if (!rec.shuxing.empty()) {
            ++kinds;
            continue;
        }
        for (int plane = 0; plane < kPlanes; ++plane) {
            for (int col = 0; col < kColumns; ++col) {
                expected.grid.at(plane, col, line) = 0;
            }
        }
    }
    expected.header.LastLineIndex = static_cast<std::int16_t>(kinds - 1);
    return expected;
}

// Opens the decoded contents into a song and saves it, as the editor would.
EncodedSong saveOpened(SongFileContents contents) {
    Song song;
    applySongFile(song, std::move(contents));
    // The header widgets and the property grid show every song that opens.
    (void)ShowSongHeader(song);
    (void)FillTrackGrid(song);
    return encodeSongFile(song, song.SongHeader.Title);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedSong opened = decodeSongFile(std::span<const std::uint8_t>(data, size));
    if (opened.error != SongFileError::None) {
        return 0;
    }
    const SongFileContents expected = expectedAfterSave(opened.contents);

    const EncodedSong saved = saveOpened(std::move(opened.contents));
    require(saved.error.empty(), "a song that opens cannot be saved");

    DecodedSong reopened = decodeSongFile(saved.bytes);
    require(reopened.error == SongFileError::None, "a saved song does not open");
    require(reopened.contents.header == expected.header, "the header changed");
    require(reopened.contents.grid == expected.grid, "the cells changed");
    require(reopened.contents.extras.info == expected.extras.info, "the song information changed");
    require(reopened.contents.extras.graces == expected.extras.graces, "the grace notes changed");
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
        require(sameLine(reopened.contents.lines[i], expected.lines[i]),
                "a line's properties changed");
    }

    const EncodedSong savedAgain = saveOpened(std::move(reopened.contents));
    require(savedAgain.error.empty() && savedAgain.bytes == saved.bytes,
            "saving a reopened song gives other bytes");
    return 0;
}
