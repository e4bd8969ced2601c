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

// However the file was made and played (type 0 or 1, the piano first, a
// wrong time signature, a drifting tempo, ±30 ms of jitter), the key is
// found, the melody a user would name comes back note for note on its beats,
// and the chord line names the root the piano plays on every beat.
TEST(PerformedImportTest, EveryVariantKeepsItsKeyMelodyAndChords) {
    for (const Variant& v : performedVariants()) {
        for (const Key& k : kKeys) {
            const PerformedSong song = performedSong(k.tonic, k.minor, v, 29);
            SCOPED_TRACE(v.name + ", " + song.name);
            const ImportScore s = scoreImport(song);
            ASSERT_FALSE(s.refused) << s.error;
            EXPECT_TRUE(s.keyRight) << s.keyWritten;
            EXPECT_EQ(s.onBeatAndPitch, s.melodyNotes);
            EXPECT_EQ(s.importedNotes, s.melodyNotes);
            EXPECT_GT(s.chordBeats, 0);
            EXPECT_EQ(s.chordRootsRight, s.chordBeats);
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
