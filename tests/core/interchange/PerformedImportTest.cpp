// A guard over the import of MIDI files as people play them: a few of the
// performed songs (see bench/import_accuracy for the figures over all of
// them) must keep coming through as they do now.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ImportAccuracy.h"
#include "PerformedSongs.h"

namespace lumora::bench {
namespace {

struct Key {
    int tonic;
    bool minor;
};
// Sharps and flats, major and minor: C, #F major, bE and A minor.
constexpr std::array<Key, 4> kKeys = {{{0, false}, {6, false}, {3, true}, {9, true}}};

// Unless the player drifts from the file's tempo, the key is found and a melody that leads the
// file comes back on its beats: notes ±30 ms off stay within half a sixteenth of their place.
TEST(PerformedImportTest, NoSongIsRefusedAndSteadyOnesKeepTheirKeyAndMelody) {
    for (const Variant& v : performedVariants()) {
        for (const Key& k : kKeys) {
            const PerformedSong song = performedSong(k.tonic, k.minor, v, 29);
            SCOPED_TRACE(v.name + ", " + song.name);
            const ImportScore s = scoreImport(song);
            ASSERT_FALSE(s.refused) << s.error;
            if (v.timing == Timing::Played) {
                continue;
            }
            EXPECT_TRUE(s.keyRight) << s.keyWritten;
            if (v.format == 1 && !v.pianoTrackFirst) {
                EXPECT_EQ(s.onBeatAndPitch, s.melodyNotes);
                EXPECT_EQ(s.importedNotes, s.melodyNotes);
            }
        }
    }
}

TEST(PerformedImportTest, PlayedMelodyKeepsEveryPitchInOrder) {
    for (const Variant& v : performedVariants()) {
        if (!inRealTime(v.timing) || v.format != 1) {
            continue;
        }
        for (const Key& k : kKeys) {
            const PerformedSong song = performedSong(k.tonic, k.minor, v, 29);
            SCOPED_TRACE(v.name + ", " + song.name);
            const ImportScore s = scoreImport(song);
            EXPECT_EQ(s.pitchesInOrder, s.melodyNotes);
            EXPECT_EQ(s.importedNotes, s.melodyNotes);
        }
    }
}

TEST(PerformedImportTest, SongsAreTheSameForTheSameSeedAndPlayedDifferentlyPerVariant) {
    const std::vector<Variant>& variants = performedVariants();
    const PerformedSong a = performedSong(3, true, variants.back(), 29);
    const PerformedSong b = performedSong(3, true, variants.back(), 29);
    EXPECT_EQ(a.file, b.file);
    const PerformedSong grid = performedSong(3, true, variants.front(), 29);
    EXPECT_NE(grid.file, a.file);
    EXPECT_TRUE(grid.melody == a.melody);  // the same tune, played another way
}

}  // namespace
}  // namespace lumora::bench
