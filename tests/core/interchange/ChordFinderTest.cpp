#include "interchange/ChordFinder.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "SongFixtures.h"
#include "harmony/KeyChordCodes.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

constexpr int kBeat = 96;

using Notes = std::vector<HeardNote>;

// Notes struck together at a beat, held for some beats.
void strike(Notes& notes, double beat, double beats, std::initializer_list<int> keys,
            double early = 0) {
    for (const int key : keys) {
        notes.push_back({beat * kBeat - early, beats * kBeat, key, 80, 1});
    }
}

// Notes one after another from a beat, each lasting `each` units.
void run(Notes& notes, double beat, int each, std::initializer_list<int> keys) {
    double at = beat * kBeat;
    for (const int key : keys) {
        notes.push_back({at, static_cast<double>(each), key, 70, 1});
        at += each;
    }
}

// "beat:name" of each chord, as the chord line names it: C, bB, #F7, Am7.
std::vector<std::string> named(const std::vector<ImportedChord>& chords) {
    static constexpr std::array<const char*, 12> kSharp = {"C",  "#C", "D",  "#D", "E",  "F",
                                                           "#F", "G",  "#G", "A",  "#A", "B"};
    static constexpr std::array<const char*, 12> kFlat = {"C",  "bD", "D",  "bE", "E",  "F",
                                                          "bG", "G",  "bA", "A",  "bB", "B"};
    static constexpr std::array<const char*, 4> kKind = {"", "m", "7", "m7"};
    std::vector<std::string> out;
    for (const ImportedChord& c : chords) {
        const auto root = static_cast<std::size_t>(c.root);
        out.push_back(std::to_string(c.onset / kBeat) + ":" + (c.flat ? kFlat : kSharp)[root] +
                      kKind[static_cast<std::size_t>(c.kind)]);
        EXPECT_EQ(c.onset % kBeat, 0) << "onset off its beat";
    }
    return out;
}

std::vector<std::string> found(const Notes& accompaniment, int quarters = 4,
                               const Notes& melody = {}) {
    return named(findChords(accompaniment, melody, quarters));
}

// --- Block chords -----------------------------------------------------------------------------

// I, IV and V voiced as a pianist leads them (I in root position, IV over
// the tonic, V with the leading tone below), struck on every beat over the
// root in the bass, one chord a measure; the last measure's V is a seventh.
struct Cadence {
    int tonic;     // pitch class
    int quarters;  // a measure
    double early;  // units every strike comes ahead of its beat
    std::vector<std::string> expected;
};

void PrintTo(const Cadence& c, std::ostream* out) {
    *out << "tonic " << c.tonic << " in " << c.quarters << "/4, " << c.early << " early";
}

class BlockChords : public ::testing::TestWithParam<Cadence> {};

TEST_P(BlockChords, OneChordAMeasureNamedInTheKey) {
    const Cadence& c = GetParam();
    const int t = 60 + c.tonic;
    const std::array<std::array<int, 4>, 5> measures = {{
        {t - 24, t, t + 4, t + 7},
        {t - 19, t, t + 5, t + 9},
        {t - 17, t - 1, t + 2, t + 7},
        {t - 17, t - 1, t + 5, t + 7},
        {t - 24, t, t + 4, t + 7},
    }};
    Notes notes;
    for (std::size_t m = 0; m < measures.size(); ++m) {
        for (int b = 0; b < c.quarters; ++b) {
            const auto& k = measures[m];
            strike(notes, static_cast<double>(m) * c.quarters + b, 1, {k[0], k[1], k[2], k[3]},
                   m + b == 0 ? 0 : c.early);
        }
    }
    EXPECT_EQ(found(notes, c.quarters), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BlockChords,
    ::testing::Values(Cadence{0, 4, 0, {"0:C", "4:F", "8:G", "12:G7", "16:C"}},
                      Cadence{7, 4, 0, {"0:G", "4:C", "8:D", "12:D7", "16:G"}},
                      Cadence{10, 4, 0, {"0:bB", "4:bE", "8:F", "12:F7", "16:bB"}},
                      Cadence{4, 3, 0, {"0:E", "3:A", "6:B", "9:B7", "12:E"}},
                      Cadence{3, 2, 0, {"0:bE", "2:bA", "4:bB", "6:bB7", "8:bE"}},
                      // Played in by hand: every strike a little ahead of its beat.
                      Cadence{9, 4, 10, {"0:A", "4:D", "8:E", "12:E7", "16:A"}}));

// The bass tells a chord from the one a third below that shares two of its
// tones, and a seventh is named only where it is heard.
TEST(ChordFinder, BassAndSeventhDecideBetweenNeighbours) {
    struct Case {
        std::initializer_list<int> keys;
        const char* expected;
    };
    const std::array<Case, 6> cases = {{
        {{45, 60, 64}, "0:Am"},
        {{48, 60, 64}, "0:C"},
        {{43, 59, 62, 65}, "0:G7"},
        {{43, 59, 62, 67}, "0:G"},
        {{45, 60, 64, 67}, "0:Am7"},
        {{50, 65, 69}, "0:Dm"},
    }};
    for (const Case& c : cases) {
        Notes notes;
        strike(notes, 0, 4, c.keys);
        EXPECT_EQ(found(notes), std::vector<std::string>{c.expected}) << c.expected;
    }
}

// --- Broken chords ----------------------------------------------------------------------------

TEST(ChordFinder, BrokenChordsAreOneChordAcrossTheirBeats) {
    // Alberti bass in eighths, a measure each of C, F, G7 and C: each beat
    // holds only two of the chord's tones, and the second beat's lowest note
    // is not the root.
    Notes alberti;
    run(alberti, 0, 48, {48, 55, 52, 55, 48, 55, 52, 55});
    run(alberti, 4, 48, {48, 57, 53, 57, 48, 57, 53, 57});
    run(alberti, 8, 48, {47, 55, 50, 53, 47, 55, 50, 53});
    run(alberti, 12, 48, {48, 55, 52, 55, 48, 55, 52, 55});
    EXPECT_EQ(found(alberti), (std::vector<std::string>{"0:C", "4:F", "8:G7", "12:C"}));

    // In 2/4 the figure's second beat (E and G over C) fits Em, the next
    // measure's chord, as well: the change waits for the downbeat.
    Notes twoFour;
    run(twoFour, 0, 48, {48, 55, 52, 55});
    run(twoFour, 2, 48, {52, 59, 55, 59});
    run(twoFour, 4, 48, {48, 55, 52, 55});
    EXPECT_EQ(found(twoFour, 2), (std::vector<std::string>{"0:C", "2:Em", "4:C"}));

    // Rising arpeggios over half a measure each: Am, F, C, G; the first beat
    // of Am (A and E) fits A major as well.
    Notes arpeggio;
    run(arpeggio, 0, 48, {45, 52, 57, 60});
    run(arpeggio, 2, 48, {41, 48, 53, 57});
    run(arpeggio, 4, 48, {48, 55, 60, 64});
    run(arpeggio, 6, 48, {43, 50, 55, 59});
    EXPECT_EQ(found(arpeggio), (std::vector<std::string>{"0:Am", "2:F", "4:C", "6:G"}));

    // In 3/4: bass on the downbeat, the chord on two and three.
    Notes waltz;
    for (int m = 0; m < 4; ++m) {
        const bool dominant = m == 1 || m == 2;
        strike(waltz, m * 3, 1, {dominant ? 43 : 48});
        strike(waltz, m * 3 + 1, 1, {dominant ? 59 : 60, dominant ? 62 : 64, 67});
        strike(waltz, m * 3 + 2, 1, {dominant ? 59 : 60, dominant ? 62 : 64, 67});
    }
    EXPECT_EQ(found(waltz, 3), (std::vector<std::string>{"0:C", "3:G", "9:C"}));

    // A bass held over two beats and the chord on the third: the beats of
    // the bass alone do not speak against the seventh.
    Notes afterbeat;
    for (int m = 0; m < 3; ++m) {
        const bool dominant = m == 1;
        strike(afterbeat, m * 3, 2, {dominant ? 43 : 48});
        strike(afterbeat, m * 3 + 2, 1,
               {dominant ? 59 : 60, dominant ? 62 : 64, dominant ? 65 : 67});
    }
    EXPECT_EQ(found(afterbeat, 3), (std::vector<std::string>{"0:C", "3:G7", "6:C"}));
}

// --- What must not change the chord ---------------------------------------------------------

TEST(ChordFinder, PassingTonesDoNotChangeTheChord) {
    // A held C chord under a melody that runs E F G A B C' through it, then G.
    Notes chords;
    strike(chords, 0, 4, {48, 60, 64, 67});
    strike(chords, 4, 4, {43, 59, 62, 67});
    Notes tune;
    run(tune, 0, 64, {76, 77, 79, 81, 83, 84});
    run(tune, 4, 96, {86, 83, 79, 74});
    EXPECT_EQ(found(chords, 4, tune), (std::vector<std::string>{"0:C", "4:G"}));

    // A suspension over an Alberti C: the melody holds F for half the
    // measure before it falls to E.
    Notes alberti;
    run(alberti, 0, 48, {48, 55, 52, 55, 48, 55, 52, 55});
    strike(alberti, 4, 4, {41, 57, 60, 65});
    Notes suspension;
    strike(suspension, 0, 2, {77});
    strike(suspension, 2, 2, {76});
    EXPECT_EQ(found(alberti, 4, suspension), (std::vector<std::string>{"0:C", "4:F"}));

    // A walking bass: C D E under C, then F under F.
    Notes walking;
    strike(walking, 0, 3, {60, 64, 67});
    run(walking, 0, 96, {48, 50, 52});
    strike(walking, 3, 1, {53, 57, 60});
    strike(walking, 3, 1, {41});
    EXPECT_EQ(found(walking), (std::vector<std::string>{"0:C", "3:F"}));
}

TEST(ChordFinder, AChordHoldsOverBarsAndSilence) {
    // C held two measures in one note each, struck again in the third, and
    // after a measure of silence G.
    Notes notes;
    strike(notes, 0, 8, {36, 60, 64, 67});
    strike(notes, 8, 2, {48, 60, 64, 67});
    strike(notes, 14, 2, {43, 59, 62, 67});
    EXPECT_EQ(found(notes), (std::vector<std::string>{"0:C", "14:G"}));
}

TEST(ChordFinder, NoChordsWithoutAccompaniment) {
    Notes tune;
    run(tune, 0, 96, {60, 62, 64, 65, 67});
    EXPECT_TRUE(findChords({}, tune, 4).empty());

    // Notes that sound nothing or come before the music.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Notes silent = {{0, 0, 60, 80, 1},
                          {nan, 96, 64, 80, 1},
                          {0, nan, 67, 80, 1},
                          {-400, 96, 48, 80, 1},
                          {96, -10, 48, 80, 1}};
    EXPECT_TRUE(findChords(silent, tune, 4).empty());

    // An accompaniment that comes in late gives its first chord where it comes in.
    Notes late;
    strike(late, 5, 3, {41, 57, 60, 65});
    EXPECT_EQ(found(late, 4, tune), std::vector<std::string>{"5:F"});
}

// Where the accompaniment leaves the chord open, the melody tells it: a bass
// of A alone under C and E is Am, under C# and E it is A.
TEST(ChordFinder, TheMelodyTellsWhatTheBassLeavesOpen) {
    Notes bass;
    strike(bass, 0, 1, {45});
    strike(bass, 2, 1, {45});
    Notes minorTune;
    run(minorTune, 0, 96, {72, 76, 72, 76});
    Notes majorTune;
    run(majorTune, 0, 96, {73, 76, 73, 76});
    EXPECT_EQ(found(bass, 4, minorTune), std::vector<std::string>{"0:Am"});
    EXPECT_EQ(found(bass, 4, majorTune), std::vector<std::string>{"0:A"});
}

// Out-of-scale roots as a jianpu reader expects them: b3, #4, b6, b7.
TEST(ChordFinder, RootsSpelledForTheKey) {
    struct Case {
        int root;
        int fifths;
        bool flat;
    };
    const std::array<Case, 8> cases = {{{10, 0, true},
                                        {6, 0, false},
                                        {3, 0, true},
                                        {8, 0, true},
                                        {6, 1, false},
                                        {10, -1, true},
                                        {1, 2, false},
                                        {3, -4, true}}};
    for (const Case& c : cases) {
        EXPECT_EQ(chordRootFlat(c.root, c.fifths), c.flat) << c.root << " in " << c.fifths;
    }
}

// --- From a MIDI file -------------------------------------------------------------------------

// A two-track file as people find them: a melody track and a piano track
// playing Alberti figures and block chords; the chords come from what the
// reader heard in the piano track.
TEST(ChordFinder, ChordsOfAMidiFilesPianoTrack) {
    using test::Track;
    Track melody;
    melody.name("Melody").time(0, 4, 2);
    const std::array<int, 16> tune = {64, 65, 67, 64, 69, 72, 70, 69,
                                      67, 62, 65, 64, 62, 60, 64, 60};
    for (std::size_t i = 0; i < tune.size(); ++i) {
        melody.note(static_cast<int>(i) * 96, 96, tune[i]);
    }
    Track piano;
    piano.name("Piano").program(1, 0);
    // Alberti figures of C, G7 (bass B, F and G) and C; the second measure
    // an F7 held as a block.
    const std::array<std::array<int, 3>, 4> figures = {{
        {48, 55, 52},
        {},
        {47, 55, 53},
        {48, 55, 52},
    }};
    for (std::size_t m = 0; m < figures.size(); ++m) {
        const auto& f = figures[m];
        const int at = static_cast<int>(m) * 384;
        if (m == 1) {
            for (const int key : {41, 57, 60, 63}) {
                piano.note(at, 384, key, 1);
            }
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            piano.note(at + k * 192, 48, f[0], 1)
                .note(at + k * 192 + 48, 48, f[1], 1)
                .note(at + k * 192 + 96, 48, f[2], 1)
                .note(at + k * 192 + 144, 48, f[1], 1);
        }
    }
    const ReadResult read = readMidi(test::smf(1, 96, {melody.data(), piano.data()}));
    ASSERT_TRUE(read.music.has_value()) << read.error;
    const ImportedMusic& music = *read.music;
    const ImportedPart* tunePart = nullptr;
    const ImportedPart* pianoPart = nullptr;
    for (const ImportedPart& p : music.parts) {
        (p.name == "Piano" ? pianoPart : tunePart) = &p;
    }
    ASSERT_NE(pianoPart, nullptr);
    ASSERT_NE(tunePart, nullptr);
    const std::vector<ImportedChord> chords =
        findChords(pianoPart->sounding, tunePart->sounding, music.beatsPerMeasure);
    EXPECT_EQ(named(chords), (std::vector<std::string>{"0:C", "4:F7", "8:G7", "12:C"}));

    // As a lead sheet: the tune with the chord names over it, each written
    // once, the first with the broken chords of 4/4.
    ImportedMusic sheet = music;
    sheet.parts = {*tunePart};
    sheet.chords = chords;
    sheet.chordsHeard = true;
    Song song = test::startUpSong();
    RecordingUiHost ui;
    ASSERT_TRUE(buildImportedSong(sheet, song, ui).ok);
    std::vector<std::pair<std::string, int>> line;
    for (int c = 0; c < song.SongHeader.EndColumn; ++c) {
        const Cell cell = song.ScoreGrid.cell(c, kChordLine);
        if (cell.note > kLastNonChordValue) {
            line.emplace_back(getHexianName(cell.note), cell.attr);
        }
    }
    EXPECT_EQ(line,
              (std::vector<std::pair<std::string, int>>{{"C", 2}, {"F7", 0}, {"G7", 0}, {"C", 0}}));
}

}  // namespace
}  // namespace lumora
