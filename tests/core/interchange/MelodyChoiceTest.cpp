// The melody of a MIDI file of another program: the part a user would name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/MelodyChoice.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

using test::Bytes;
using test::smf;
using test::Track;

constexpr int kQuarter = 96;
constexpr int kMeasure = 4 * kQuarter;

// Eight measures of a tune in quarters and eighths, mostly by step, from
// `low` up to an octave and a third above.
Track tune(int channel = 0, int low = 60, const char* name = nullptr) {
    Track t;
    if (name != nullptr) {
        t.name(name);
    }
    const std::vector<std::pair<int, int>> phrase = {
        // semitones above low, length in eighths
        {7, 2}, {9, 1}, {11, 1}, {12, 2}, {11, 2}, {9, 2},  {7, 2},  {4, 4},
        {5, 2}, {7, 1}, {9, 1},  {7, 2},  {5, 2},  {4, 2},  {2, 2},  {0, 4},
        {4, 2}, {7, 2}, {12, 2}, {16, 2}, {14, 2}, {12, 1}, {11, 1}, {9, 4},
        {7, 2}, {5, 2}, {4, 2},  {2, 2},  {4, 2},  {2, 2},  {0, 4}};
    int tick = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [above, eighths] : phrase) {
            t.note(tick, 48 * eighths - 4, low + above, channel);
            tick += 48 * eighths;
        }
    }
    return t;
}

// Half-note block chords of three notes, C and G in turn, from `root` up.
Track blockChords(int channel, int root) {
    Track t;
    for (int h = 0; h < 16; ++h) {
        const int r = root + (h % 2 == 0 ? 0 : 7);
        for (const int above : {0, 4, 7}) {
            t.note(h * 2 * kQuarter, 2 * kQuarter, r + above, channel);
        }
    }
    return t;
}

// A walking bass in quarters, leaping by fourths and fifths.
Track bassLine(int channel) {
    Track t;
    const std::vector<int> walk = {36, 43, 40, 43, 41, 48, 45, 43};
    for (int q = 0; q < 32; ++q) {
        t.note(q * kQuarter, kQuarter - 4, walk[static_cast<std::size_t>(q) % walk.size()],
               channel);
    }
    return t;
}

// A string pad far above the tune: a held note every two measures.
Track highPad(int channel, bool chords) {
    Track t;
    for (int m = 0; m < 8; m += 2) {
        const int top = m % 4 == 0 ? 88 : 86;
        t.note(m * kMeasure, 2 * kMeasure, top, channel);
        if (chords) {
            t.note(m * kMeasure, 2 * kMeasure, top - 5, channel);
            t.note(m * kMeasure, 2 * kMeasure, top - 9, channel);
        }
    }
    return t;
}

std::size_t melodyOf(const Bytes& file) {
    const ReadResult read = readMidi(file);
    EXPECT_TRUE(read.music.has_value()) << read.error;
    return read.music ? read.music->melody : 99;
}

TEST(MelodyChoice, TheSingableLineWinsOverTheAccompaniment) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t melody;
    };
    Track piano = blockChords(0, 72);  // above the tune, but chords
    Track tuneOn3 = tune(2);
    const std::vector<Case> cases = {
        {"block chords above a tune on channel 3", smf(1, 96, {piano.data(), tuneOn3.data()}), 1},
        {"a bass line before the tune", smf(1, 96, {bassLine(1).data(), tune(0).data()}), 1},
        {"a high pad of held notes over the tune",
         smf(1, 96, {highPad(1, false).data(), tune(0).data(), bassLine(2).data()}), 1},
        {"a high pad of held chords over the tune",
         smf(1, 96, {highPad(1, true).data(), bassLine(2).data(), tune(0).data()}), 2},
        {"the tune first, chords and bass after it",
         smf(1, 96, {tune(0).data(), blockChords(1, 48).data(), bassLine(2).data()}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(melodyOf(c.file), c.melody) << c.what;
    }
}

TEST(MelodyChoice, ChannelsOfOneTrackAreWeighedAsParts) {
    // Format 0: the piano's block chords on channel 1, the tune on channel 3.
    Track one = tune(2);
    for (int h = 0; h < 16; ++h) {
        for (const int above : {0, 4, 7}) {
            one.note(h * 2 * kQuarter, 2 * kQuarter, 72 + (h % 2 == 0 ? 0 : 7) + above, 0);
        }
    }
    const ReadResult read = readMidi(smf(0, 96, {one.data()}));
    ASSERT_TRUE(read.music);
    ASSERT_EQ(read.music->parts.size(), 2u);
    // Parts keep the file's order (channel 1 first); the tune is named the melody.
    EXPECT_EQ(read.music->melody, 1u);
    EXPECT_EQ(read.music->parts[1].notes.front().pitch, 67);
}

TEST(MelodyChoice, ATrackNamedForTheTuneWinsWhereverItIs) {
    // The first track is the more singable line; the second says it is the voice.
    const Bytes file =
        smf(1, 96, {tune(0, 72, "Flute").data(), bassLine(1).data(), tune(2, 55, "Vocal").data()});
    EXPECT_EQ(melodyOf(file), 2u);
}

TEST(MelodyChoice, ThePartThatCarriesTheWordsWinsOverAHigherLine) {
    Track words = tune(1, 55);
    for (int tick = 0; tick < 16 * kMeasure; tick += kQuarter / 2) {
        words.meta(tick, 0x05, "la");  // a syllable on every note of the tune
    }
    Track stray = tune(0, 72);
    stray.meta(0, 0x01, "Piano");  // a text event is no song's words
    EXPECT_EQ(melodyOf(smf(1, 96, {stray.data(), words.data()})), 1u);
    EXPECT_EQ(melodyOf(smf(1, 96, {stray.data(), tune(1, 55).data()})), 0u);
}

TEST(MelodyChoice, PartsOfAHandfulOfNotesKeepTheFirst) {
    Track low;
    low.name("Trumpet").note(0, kQuarter, 60);
    Track high;
    high.name("Horn").note(0, kQuarter, 72, 1);
    EXPECT_EQ(melodyOf(smf(1, 96, {low.data(), high.data()})), 0u);
}

TEST(MelodyChoice, NamesThatSayMelody) {
    const std::vector<std::pair<const char*, bool>> names = {
        {"Melody", true},      {"Lead Vocal", true}, {"VOCALS", true},    {"Voice_1", true},
        {"solo violin", true}, {"主旋律", true},     {"人声", true},      {"歌", true},
        {"Piano", false},      {"Leader", false},    {"Overlead", false}, {"Strings", false},
        {"", false},           {"伴奏", false}};
    for (const auto& [name, melody] : names) {
        EXPECT_EQ(namesMelody(name), melody) << name;
    }
}

TEST(MelodyChoice, ProfileOfAPartAsTheDialogShowsIt) {
    ImportedPart part;
    for (int i = 0; i < 4; ++i) {
        part.sounding.push_back({i * 96.0, 96, 60 + 2 * i, 64, 0});
        part.notes.push_back({i * 96, 96, 60 + 2 * i, 0, false, {}});
    }
    part.sounding.push_back({0, 384, 48, 64, 0});  // a held bass note under all four
    const PartProfile p = profileOf(part);
    EXPECT_EQ(p.notes, 5);
    EXPECT_EQ(p.lowest, 48);
    EXPECT_EQ(p.highest, 66);
    EXPECT_GT(p.chordShare, 0.9);  // every note sounds with the held one
    EXPECT_DOUBLE_EQ(p.stepShare, 1.0);
    EXPECT_DOUBLE_EQ(p.perBeat, 1.0);
}

}  // namespace
}  // namespace lumora
