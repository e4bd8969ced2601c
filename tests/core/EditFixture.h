/*
 * Test scaffolding for edits. EditFixture gives each test a start-up song and an EditContext bound
 * to that song, a playback state and a recording UI host. Its helpers write notes through a track
 * and read back note and attribute bytes by column. scoreIsWhole checks the invariants every edit
 * must keep. savedSongOpens encodes the song and decodes the bytes again to see that the file
 * reader accepts them.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SongFixtures.h"
#include "editing/EditContext.h"
#include "files/SongCheck.h"
#include "files/SongFile.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "playback/PlaybackState.h"

namespace lumora::test {

// A start-up song with everything an edit needs.
class EditFixture : public ::testing::Test {
  protected:
    // Members start in declaration order, so song, playback and ui exist before ctx is bound to
    // them.
    EditFixture() : song(startUpSong()), ctx{song, playback, ui} {}

    void newSong(std::int16_t timeSignature) {
        // A separate host keeps NewSong's messages out of ui, so messages() sees only the test's
        // own edits.
        RecordingUiHost quiet;
        NewSong(song, NewSongChoice{.title = "t", .JiePai = timeSignature, .Diao = 3}, quiet);
    }

    void write(int line, int col, std::uint8_t note, std::uint8_t attr = 0) {
        // Writes through the track's own writeYin with the fixture's context, so the edit runs its
        // usual checks and messages. The column is narrowed to 16 bits.
        song.Tracks[static_cast<std::size_t>(line)].writeYin(ctx, static_cast<std::int16_t>(col),
                                                             note, attr);
    }

    std::vector<int> notes(int line, int from, int to) const {
        std::vector<int> bytes;
        for (int c = from; c <= to; ++c) {
            bytes.push_back(song.ScoreGrid.note(c, line));
        }
        return bytes;
    }
    std::vector<int> attrs(int line, int from, int to) const {
        std::vector<int> bytes;
        for (int c = from; c <= to; ++c) {
            bytes.push_back(song.ScoreGrid.attr(c, line));
        }
        return bytes;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const UiMessage& m : ui.messages) {
            // A wrong title is a non-fatal failure; the texts are still collected and returned.
            EXPECT_EQ(m.title, "简谱音乐");
            texts.push_back(m.text);
        }
        return texts;
    }

    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx;
};

// Checks what every edit must leave behind: bar lines in column 0 and at
// EndColumn - 1 of every line, bar lines aligned across the lines, nothing
// at or after EndColumn, and every measure of every line holding its full time.
inline ::testing::AssertionResult scoreIsWhole(const Song& song) {
    const CellGrid& grid = song.ScoreGrid;
    const int end = song.SongHeader.EndColumn;
    // Each line needs bars at column 0 and at EndColumn - 1, and only empty cells from EndColumn
    // to kColumns.
    for (int line = 0; line < kLines; ++line) {
        if (grid.note(0, line) != kCodeBar || grid.note(end - 1, line) != kCodeBar) {
            return ::testing::AssertionFailure() << "line " << line << " lacks its outer bars";
        }
        for (int col = end; col < kColumns; ++col) {
            if (!grid.isEmpty(col, line)) {
                return ::testing::AssertionFailure()
                       << "line " << line << " holds a cell at " << col << " past the end";
            }
        }
    }
    for (int col = 0; col < end; ++col) {
        const bool bar = grid.note(col, 0) == kCodeBar;
        for (int line = 1; line < kLines; ++line) {
            if ((grid.note(col, line) == kCodeBar) != bar) {
                return ::testing::AssertionFailure()
                       << "bar lines of line " << line << " and line 0 differ at " << col;
            }
        }
    }
    for (int line = 0; line < kLines; ++line) {
        // Lines of a beat kind are held to the beat rule of the measure check. measureTimeFault
        // returns an empty string when every measure is full.
        const bool beatRule = isBeatKind(song.Tracks[static_cast<std::size_t>(line)].shuxing);
        if (const std::string fault = measureTimeFault(
                grid, line, beatRule, song.SongHeader.EndColumn, song.SongHeader.TimeSignature);
            !fault.empty()) {
            return ::testing::AssertionFailure() << fault;
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether the song, saved, would open again: the reader's check accepts
// everything the editor makes.
inline ::testing::AssertionResult savedSongOpens(const Song& song) {
    // Encodes under the song's own title. Only errors are checked; the decoded song is not
    // compared with the original.
    const EncodedSong encoded = encodeSongFile(song, song.SongHeader.Title);
    if (!encoded.error.empty()) {
        return ::testing::AssertionFailure() << "not saved: " << encoded.error;
    }
    const DecodedSong decoded = decodeSongFile(encoded.bytes);
    if (decoded.error != SongFileError::None) {
        return ::testing::AssertionFailure() << "refused: " << decoded.detail;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace lumora::test
