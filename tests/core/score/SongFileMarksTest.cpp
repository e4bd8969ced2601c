/*
 * Tests the marks block that song files carry after the main record: a song without marks must
 * save exactly as before, and marks add only a block found by its "LumoraX1" prefix. The fixture
 * builds a 4/4 song extended by four measures with one note written into measure 1, and saved()
 * encodes it. The tests check the round trip of marks and a pickup, that removing every mark
 * restores the plain bytes, and which damaged blocks decoding refuses and which it opens without
 * marks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "EditFixture.h"
#include "editing/MarkCommands.h"
#include "editing/NoteWriter.h"
#include "files/SongExtension.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

constexpr std::string_view kMagic = "LumoraX1";

bool holdsBlock(const std::vector<std::uint8_t>& bytes) {
    // A file holds the block exactly when the prefix appears anywhere in its bytes.
    return std::search(bytes.begin(), bytes.end(), kMagic.begin(), kMagic.end()) != bytes.end();
}

class SongFileMarks : public EditFixture {
  protected:
    void SetUp() override {
        newSong(kTime44);
        for (int m = 0; m < 4; ++m) {
            ASSERT_TRUE(extendScore(ctx));
        }
        write(kMainMelodyLine, readSong(song).measures[1].openBar + 1, 4);
    }
    std::vector<std::uint8_t> saved() const {
        return encodeSongFile(song, song.SongHeader.Title).bytes;
    }
};

TEST_F(SongFileMarks, ASongWithoutMarksIsSavedAsBeforeAndMarksAddOnlyTheBlock) {
    const std::vector<std::uint8_t> plain = saved();
    EXPECT_FALSE(holdsBlock(plain));

    toggleMark(ctx, 0, 1, MarkEntry::RepeatStart);
    toggleMark(ctx, 0, 1, MarkEntry::RepeatEnd);
    toggleMark(ctx, 2, 2, MarkEntry::Ending1);
    toggleMark(ctx, 3, 3, MarkEntry::DaCapoAlFine);
    toggleMark(ctx, 1, 1, MarkEntry::Fine);
    const std::vector<std::uint8_t> marked = saved();
    ASSERT_GT(marked.size(), plain.size());
    // The record itself is untouched: a reader that stops at its end sees the old song.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), marked.begin()));
    EXPECT_EQ(decodeSongFile(plain).error, SongFileError::None);

    const DecodedSong reopened = decodeSongFile(marked);
    ASSERT_EQ(reopened.error, SongFileError::None) << reopened.detail;
    Song copy;
    // reopened is const, so its contents are moved out of a copy.
    applySongFile(copy, DecodedSong(reopened).contents);
    const SongReading before = readSong(song);
    const SongReading after = readSong(copy);
    ASSERT_EQ(after.measures.size(), before.measures.size());
    for (std::size_t m = 0; m < before.measures.size(); ++m) {
        // Compares the marks of each measure one by one, so a mismatch names the measure.
        EXPECT_EQ(after.measures[m].marks, before.measures[m].marks) << m;
    }

    // Taking every mark away gives the plain bytes again.
    toggleMark(ctx, 0, 1, MarkEntry::RepeatStart);
    toggleMark(ctx, 0, 1, MarkEntry::RepeatEnd);
    toggleMark(ctx, 2, 2, MarkEntry::Ending1);
    toggleMark(ctx, 3, 3, MarkEntry::DaCapoAlFine);
    toggleMark(ctx, 1, 1, MarkEntry::Fine);
    EXPECT_EQ(saved(), plain);
}

TEST_F(SongFileMarks, APickupSongReopensWithItsPickup) {
    ASSERT_TRUE(setPickup(ctx, 144));
    const DecodedSong reopened = decodeSongFile(saved());
    ASSERT_EQ(reopened.error, SongFileError::None) << reopened.detail;
    Song copy;
    applySongFile(copy, DecodedSong(reopened).contents);
    // Only the header comes from the live song; the 144-unit first measure must then come from the
    // decoded contents.
    copy.SongHeader = song.SongHeader;
    EXPECT_EQ(readSong(copy).measures.front().units, 144);
}

TEST_F(SongFileMarks, DamagedOrMisplacedBlocksAreRefusedAndLaterVersionsPassedOver) {
    toggleMark(ctx, 1, 1, MarkEntry::Segno);
    const std::vector<std::uint8_t> good = saved();
    // Offset of the block's prefix; the two damages that keep the file open are written relative
    // to it.
    const auto block = static_cast<std::size_t>(
        std::search(good.begin(), good.end(), kMagic.begin(), kMagic.end()) - good.begin());

    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        bool opens;
    };
    const std::vector<Damage> damages = {
        {"cut short", [](auto& b) { b.pop_back(); }, false},
        {"a byte too many", [](auto& b) { b.push_back(0); }, false},
        {"unknown mark bits", [&](auto& b) { b[b.size() - 4] = 0xC0; }, false},
        {"mark off its bar", [&](auto& b) { b[b.size() - 6] = 2; }, false},
        {"a later version", [&](auto& b) { b[block + 8] = 2; }, true},
        {"an unknown section only", [&](auto& b) { b[block + 14] = 7; }, true},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bytes = good;
        d.apply(bytes);
        const DecodedSong decoded = decodeSongFile(bytes);
        EXPECT_EQ(decoded.error == SongFileError::None, d.opens)
            << d.what << ": " << decoded.detail;
        if (d.opens) {
            // A block that is passed over contributes no marks, yet the song still opens.
            EXPECT_FALSE(decoded.contents.grid.hasMarks()) << d.what;
        }
    }
}

}  // namespace
}  // namespace lumora::test
