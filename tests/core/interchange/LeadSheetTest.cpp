// The lead sheet a MIDI file of another program becomes: the melody first,
// the other parts left out unless asked for; scores and our own files as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interchange/ImportChoices.h"
#include "interchange/LeadSheet.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

using test::smf;
using test::Track;

// A piano of block chords, then a track named Melody of a stepwise tune.
ImportedMusic pianoAndMelody() {
    // The piano strikes three-note chords every 192 ticks (half notes at 96 per quarter). It is
    // the first track, so the Melody track is expected at part index 1.
    Track piano;
    piano.name("Piano");
    Track melody;
    melody.name("Melody");
    for (int h = 0; h < 16; ++h) {
        for (const int key : {48, 52, 55}) {
            // Odd half notes move up a fifth: for h = 1 the keys become 55, 59 and 62.
            piano.note(h * 192, 192, key + (h % 2) * 7);
        }
    }
    for (int q = 0; q < 32; ++q) {
        // Steps of two semitones: q % 8 of 0 to 3 gives 60, 62, 64, 66, and 4 to 7 gives 4 - q % 4
        // = 4, 3, 2, 1, so 68, 66, 64, 62. Notes last 90 ticks, leaving a gap of 6, on channel
        // index 1.
        melody.note(q * 96, 90, 60 + (q % 8 < 4 ? q % 4 : 4 - q % 4) * 2, 1);
    }
    ReadResult read = readMidi(smf(1, 96, {piano.data(), melody.data()}));
    EXPECT_TRUE(read.music) << read.error;
    // A failed read is already recorded by the EXPECT. An empty ImportedMusic is then returned, so
    // callers fail their own checks instead of dereferencing an empty optional.
    return read.music ? *read.music : ImportedMusic{};
}

// Matches on a prefix, so a test can name a warning without giving its full wording.
bool says(const ImportedMusic& music, const std::string& start) {
    return std::any_of(music.warnings.begin(), music.warnings.end(),
                       [&](const std::string& w) { return w.starts_with(start); });
}

// Part names in order, so one comparison checks both which parts remain and their order.
std::vector<std::string> names(const ImportedMusic& music) {
    std::vector<std::string> out;
    for (const ImportedPart& p : music.parts) {
        out.push_back(p.name);
    }
    return out;
}

TEST(LeadSheet, TheMelodyStaysAloneUnlessAllPartsAreAsked) {
    struct Case {
        const char* what;
        LeadSheetChoice choice;
        std::vector<std::string> parts;
        bool namesMelody;   // a warning says which part is the melody
        bool namesLeftOut;  // a warning says the others were left out
    };
    const std::vector<Case> cases = {
        {"default", {}, {"Melody"}, true, true},
        {"all parts", {.allParts = true}, {"Melody", "Piano"}, true, false},
        {"melody named by the user", {.melodyChosen = true}, {"Melody"}, false, true},
        {"chosen in the dialog",
         {.melodyChosen = true, .partsShown = true},
         {"Melody"},
         false,
         false},
    };
    // Each case reads the file again, so makeLeadSheet's changes do not carry over to the next
    // case.
    for (const Case& c : cases) {
        ImportedMusic music = pianoAndMelody();
        ASSERT_EQ(music.melody, 1u);
        const std::size_t before = music.warnings.size();
        makeLeadSheet(music, c.choice);
        EXPECT_EQ(names(music), c.parts) << c.what;
        // Every case expects the melody moved to the front. With allParts, the piano follows it.
        EXPECT_EQ(music.melody, 0u) << c.what;
        EXPECT_EQ(says(music, "主旋律取自第 2 个声部（Melody）。"), c.namesMelody) << c.what;
        EXPECT_EQ(says(music, "其余 1 个声部"), c.namesLeftOut) << c.what;
        // The added warnings must be exactly the expected ones, with no extra ones.
        EXPECT_EQ(music.warnings.size() - before,
                  std::size_t{c.namesMelody} + std::size_t{c.namesLeftOut})
            << c.what;
    }
}

TEST(LeadSheet, TheUsersPickBecomesTheMelody) {
    ImportedMusic music = pianoAndMelody();
    // Index 2 is past the two parts and is refused. The refused call must leave the melody at 0.
    ASSERT_TRUE(chooseMelody(music, 0));
    EXPECT_FALSE(chooseMelody(music, 2));
    EXPECT_EQ(music.melody, 0u);
    // Piano, now the melody, is the only part kept.
    makeLeadSheet(music, {.melodyChosen = true});
    EXPECT_EQ(names(music), std::vector<std::string>{"Piano"});
}

TEST(LeadSheet, ScoresOurOwnFilesAndSinglePartsKeepTheirParts) {
    // Builds three one-note parts A, B and C, with B as the melody.
    auto twoParts = [](ImportedOrigin origin) {
        ImportedMusic music;
        music.origin = origin;
        for (const char* name : {"A", "B", "C"}) {
            ImportedPart part;
            part.name = name;
            part.notes.push_back({0, 96, 60, 0, false, {}});
            part.sounding.push_back({0, 96, 60, 64, 0});
            music.parts.push_back(part);
        }
        music.melody = 1;
        return music;
    };
    // Scores and our own MIDI files keep every part. Only the melody B moves to the front, and
    // nothing is warned.
    for (const ImportedOrigin origin : {ImportedOrigin::Score, ImportedOrigin::OurMidi}) {
        ImportedMusic music = twoParts(origin);
        makeLeadSheet(music, {});
        EXPECT_EQ(names(music), (std::vector<std::string>{"B", "A", "C"}));
        EXPECT_TRUE(music.warnings.empty());
    }
    // A MIDI file of one part has nothing to leave out, so no warning is expected.
    ImportedMusic one = twoParts(ImportedOrigin::Midi);
    one.parts.resize(1);
    one.melody = 0;
    makeLeadSheet(one, {});
    EXPECT_EQ(names(one), std::vector<std::string>{"A"});
    EXPECT_TRUE(one.warnings.empty());
}

TEST(LeadSheet, AWordsTrackSingsOnTheMelody) {
    // A karaoke layout: the words in a track of their own, the piano's
    // chords struck on the same beats as the tune.
    Track words;
    Track piano;
    Track tune;
    // The words track holds only these four syllables, on the first four quarters, and no notes.
    const char* syllables[] = {"一", "闪", "一", "闪"};
    for (int q = 0; q < 32; ++q) {
        if (q < 4) {
            words.meta(q * 96, 0x05, syllables[q]);
        }
        for (const int key : {48, 52, 55}) {
            // The chords start on every quarter, like the tune, so note timing alone cannot tell
            // which part the words belong to.
            piano.note(q * 96, 96, key);
        }
        tune.note(q * 96, 90, 60 + (q % 8 < 4 ? q % 4 : 4 - q % 4) * 2, 1);
    }
    ReadResult read = readMidi(smf(1, 96, {words.data(), piano.data(), tune.data()}));
    ASSERT_TRUE(read.music) << read.error;
    ImportedMusic& music = *read.music;
    // The noteless words track is expected to form no part, leaving piano at 0 and tune at 1. The
    // piano's first note must carry no lyric.
    ASSERT_EQ(music.melody, 1u);
    EXPECT_TRUE(music.parts[0].notes.front().lyrics.empty());
    makeLeadSheet(music, {});
    // Only the tune remains, and its notes must carry the four syllables in order.
    ASSERT_EQ(music.parts.size(), 1u);
    std::string sung;
    for (const ImportedNote& n : music.parts[0].notes) {
        sung += n.lyrics.empty() ? "" : n.lyrics.front().text;
    }
    EXPECT_EQ(sung, "一闪一闪");
}

}  // namespace
}  // namespace lumora
