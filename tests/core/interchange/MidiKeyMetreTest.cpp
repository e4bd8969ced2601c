// The key and the metre a MIDI import takes from the notes where the file's
// signatures are missing, wrong, or not ones a song can hold.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "interchange/ImportChoices.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

using test::Bytes;
using test::smf;
using test::Track;

// Semitones above the tonic for the seven degrees of a major scale. The harmonic minor row below
// differs only at degrees 2 and 5 (3 and 8 instead of 4 and 9), so a minor tune still has its
// raised seventh at 11.
constexpr std::array<int, 7> kMajorSteps = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kHarmonicMinorSteps = {0, 2, 3, 5, 7, 8, 11};

// The key of scale degree d (0 the tonic; below 0 and above 6 in other octaves).
int degreeKey(int tonic, bool minor, int d) {
    // Rounds the octave down for negative degrees as well. For d = -3 it gives -((6 + 3) / 7) =
    // -1, so the index is -3 + 7 = 4: the fifth an octave below. Plain d / 7 would give 0 and an
    // index of -3, outside the table.
    const int octave = d >= 0 ? d / 7 : -((6 - d) / 7);
    const auto& steps = minor ? kHarmonicMinorSteps : kMajorSteps;
    // Tonic 60, major, d = -3 gives 60 - 12 + 7 = 55; d = 7 gives octave 1, index 0, so 72.
    return tonic + 12 * octave + steps[static_cast<std::size_t>(d - 7 * octave)];
}

// Up the scale and down again, the tonic held at the end.
Track scaleTune(int tonic, bool minor) {
    Track t;
    int tick = 0;
    // Fourteen steps up to the octave and back down to the second degree. Each lasts 96 ticks, so
    // the final tonic starts at tick 14 * 96 = 1344.
    for (const int d : {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1}) {
        t.note(tick, 96, degreeKey(tonic, minor, d));
        tick += 96;
    }
    // The closing tonic is held for twice a step, which gives the key finder its clearest note.
    t.note(tick, 192, tonic);
    return t;
}

// A round on the tonic, third and fifth over a bass of tonic and dominant,
// with a drum track when given.
Bytes roundWithBass(int tonic, bool minor, const Track* drums = nullptr) {
    Track melody;
    Track bass;
    // The 32 notes add up to 64 eighths. At 48 ticks an eighth that is 3072 ticks: exactly eight
    // measures of 384.
    const std::vector<std::pair<int, int>> tune = {
        // degree, length in eighths
        {0, 2}, {1, 2}, {2, 2}, {0, 2}, {0, 2}, {1, 2},  {2, 2}, {0, 2}, {2, 2},  {3, 2}, {4, 4},
        {2, 2}, {3, 2}, {4, 4}, {4, 1}, {5, 1}, {4, 1},  {3, 1}, {2, 2}, {0, 2},  {4, 1}, {5, 1},
        {4, 1}, {3, 1}, {2, 2}, {0, 2}, {0, 2}, {-3, 2}, {0, 4}, {0, 2}, {-3, 2}, {0, 4}};
    int tick = 0;
    for (const auto& [d, eighths] : tune) {
        melody.note(tick, 48 * eighths, degreeKey(tonic, minor, d));
        // The tick count after the loop is the tune's length, and the bass loop below needs it to
        // know how many measures to fill.
        tick += 48 * eighths;
    }
    // With 3072 ticks this runs for measures 0 to 7.
    for (int m = 0; m < tick / 384; ++m) {
        // Two octaves under the melody's tonic, on the channel given by the last argument (1).
        // Measures 3 and 7 (m % 4 == 3) take the dominant, degree 4, and the rest take the tonic,
        // so the bass spells out the key.
        bass.note(m * 384, 384, degreeKey(tonic - 24, minor, m % 4 == 3 ? 4 : 0), 1);
    }
    // Drums become a third track only when given. Otherwise the file has just melody and bass.
    return drums ? smf(1, 96, {melody.data(), bass.data(), drums->data()})
                 : smf(1, 96, {melody.data(), bass.data()});
}

// EXPECT rather than ASSERT records a refused read as a failure but still returns a default
// ImportedMusic. The caller's later checks then run against it and report what went wrong.
ImportedMusic readOk(const Bytes& file) {
    ReadResult r = readMidi(file);
    EXPECT_TRUE(r.music.has_value()) << r.error;
    return r.music.value_or(ImportedMusic{});
}

TEST(MidiKey, TunesWithoutAKeySignatureComeInTheirKeyMinorInItsRelativeMajor) {
    // One row per tonic and mode. A minor tune is expected to come in as its relative major: the
    // tonic plus 3 semitones, placed on the circle of fifths.
    struct Case {
        int tonic;  // pitch class
        bool minor;
        int fifths;
        const char* named;  // in the warning; empty when the song stays in C
    };
    // For example, C minor (0, true) expects the signature of E flat major, -3 fifths. A minor (9,
    // true) expects C, 0 fifths, and no warning at all.
    const Case cases[] = {
        {0, false, 0, ""},
        {1, false, -5, "1=bD"},
        {2, false, 2, "1=D"},
        {3, false, -3, "1=bE"},
        {4, false, 4, "1=E"},
        {5, false, -1, "1=F"},
        {6, false, -6, "1=bG"},
        {7, false, 1, "1=G"},
        {8, false, -4, "1=bA"},
        {9, false, 3, "1=A"},
        {10, false, -2, "1=bB"},
        {11, false, 5, "1=B"},
        {0, true, -3, "1=bE（C 小调）"},
        {1, true, 4, "1=E（#C 小调）"},
        {2, true, -1, "1=F（D 小调）"},
        {3, true, -6, "1=bG（bE 小调）"},
        {4, true, 1, "1=G（E 小调）"},
        {5, true, -4, "1=bA（F 小调）"},
        {6, true, 3, "1=A（#F 小调）"},
        {7, true, -2, "1=bB（G 小调）"},
        {8, true, 5, "1=B（#G 小调）"},
        {9, true, 0, ""},
        {10, true, -5, "1=bD（bB 小调）"},
        {11, true, 2, "1=D（B 小调）"},
    };
    for (const Case& c : cases) {
        // Each key is tried both as a bare one-track scale and as the two-track round with bass:
        // 24 keys × 2 files.
        for (const bool round : {false, true}) {
            SCOPED_TRACE(std::to_string(c.tonic) + (c.minor ? " minor" : " major") +
                         (round ? ", round with bass" : ", scale"));
            // Pitch class c.tonic is placed in the octave that starts at key 60.
            const int tonic = 60 + c.tonic;
            const ImportedMusic m = readOk(round ? roundWithBass(tonic, c.minor)
                                                 : test::oneTrack(scaleTune(tonic, c.minor)));
            EXPECT_EQ(m.keyFifths, c.fifths);
            // An empty named string marks the cases that stay in C.
            if (*c.named == 0) {
                // front() runs only when the expectation fails, and then warnings is not empty.
                EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
                // A tune in A minor that comes in as C without a warning is still expected to be
                // marked major.
                EXPECT_FALSE(m.minor);
            } else {
                EXPECT_EQ(m.minor, c.minor);
                EXPECT_EQ(m.warnings,
                          std::vector<std::string>{std::string("文件没有调号，按音符判断为 ") +
                                                   c.named + "。"});
            }
        }
    }
}

TEST(MidiKey, AKeySignatureStaysUnlessTheNotesClearlyContradictIt) {
    // A tune in D under a signature of C is written in D.
    Track lying = scaleTune(62, false);
    // A C-major signature at tick 0 over a D-major scale. The notes' two sharps should override
    // it, with a warning naming both keys.
    lying.key(0, 0, false);
    const ImportedMusic d = readOk(test::oneTrack(lying));
    EXPECT_EQ(d.keyFifths, 2);
    EXPECT_FALSE(d.minor);
    EXPECT_EQ(d.warnings, std::vector<std::string>{"调号 1=C 与音符不符，按音符判断为 1=D。"});

    // A tune of C, D, E, G and A fits G about as well as C: the file's G stays.
    Track pentatonic;
    int tick = 0;
    // Only C, D, E, G and A, with no F or B, so nothing tells C major from G major. The file's own
    // signature, one sharp, must win.
    for (const int key : {60, 62, 64, 67, 69, 67, 64, 62, 60, 64, 67, 69, 72, 69, 67, 60}) {
        pentatonic.note(tick, 96, key);
        tick += 96;
    }
    pentatonic.key(0, 1, false);
    const ImportedMusic g = readOk(test::oneTrack(pentatonic));
    EXPECT_EQ(g.keyFifths, 1);
    EXPECT_TRUE(g.warnings.empty());

    // A minor signature over its minor tune, and over its relative major's, stays.
    for (const bool minorTune : {true, false}) {
        // The A-minor scale (69) and the C-major scale (60) share a signature. A minor signature
        // of 0 fifths over either one must stay, marked minor, without a warning.
        Track tune = scaleTune(minorTune ? 69 : 60, minorTune);
        tune.key(0, 0, true);
        const ImportedMusic a = readOk(test::oneTrack(tune));
        EXPECT_EQ(a.keyFifths, 0);
        EXPECT_TRUE(a.minor);
        EXPECT_TRUE(a.warnings.empty());
    }
}

TEST(MidiKey, DrumsAreNotHeard) {
    // Long hi-hats (F sharp) and side sticks (C sharp) would pull a tune of C towards D.
    Track drums;
    // Forty quarters that alternate between keys 42 and 37. Both keys are foreign to C, so
    // counting them would push the key finder towards D.
    for (int beat = 0; beat < 40; ++beat) {
        // The fourth argument, 9, is the channel. The reader drops that channel as percussion, and
        // the expected warning reports one track.
        drums.note(beat * 96, 96, beat % 2 == 0 ? 42 : 37, 9);
    }
    const ImportedMusic m = readOk(roundWithBass(60, false, &drums));
    EXPECT_EQ(m.keyFifths, 0);
    EXPECT_EQ(m.warnings, std::vector<std::string>{"第 10 通道的打击乐没有导入（1 个音轨）。"});
}

TEST(MidiKey, AKeyTheUserChoosesDropsTheWarningAboutTheOneFound) {
    Track drums;
    // A single drum note, there only to produce the percussion warning so that two warnings can be
    // told apart.
    drums.note(0, 96, 36, 9);
    ImportedMusic m = readOk(roundWithBass(62, false, &drums));
    // The round in D has no signature, so the key is found from the notes (2 fifths). With the
    // percussion warning that makes two warnings.
    ASSERT_EQ(m.keyFifths, 2);
    ASSERT_EQ(m.warnings.size(), 2u);
    // Choosing E flat major (-3) should replace the key found. It should also drop the warning
    // about that key and clear minor, while the percussion warning stays.
    chooseKey(m, -3);
    EXPECT_EQ(m.keyFifths, -3);
    EXPECT_FALSE(m.minor);
    EXPECT_EQ(m.warnings, std::vector<std::string>{"第 10 通道的打击乐没有导入（1 个音轨）。"});
}

// --- The metre ------------------------------------------------------------------------------

enum class Tune { Waltz, Four, Two };

// Eight measures of melody over a bass and an accompaniment, louder and
// longer on the strong beats.
Track metred(Tune kind) {
    Track t;
    // Beats per measure for each kind, at 96 ticks a beat.
    const int beats = kind == Tune::Waltz ? 3 : kind == Tune::Four ? 4 : 2;
    int k = 0;
    // Captures t and k by reference, so each call writes the next melody note. Its degree steps by
    // 3 modulo 8 (0, 3, 6, 1, 4, 7, 2, 5, ...) on channel 0, at the given velocity.
    auto melody = [&](int tick, int duration, int velocity) {
        t.note(tick, duration, degreeKey(72, false, (k++ * 3) % 8), 0, velocity);
    };
    for (int m = 0; m < 8; ++m) {
        // Start tick of measure m; for a waltz, m = 2 gives 2 * 3 * 96 = 576.
        const int bar = m * beats * 96;
        // Even and odd measures use different melody rhythms. In both, the loudest melody note
        // (velocity 95) falls on the first beat.
        const bool even = m % 2 == 0;
        switch (kind) {
            case Tune::Waltz:
                // A bass note spans the whole 288-tick measure at velocity 100, with soft chord
                // notes (velocity 60, channel 2) on beats 2 and 3. These accents are what mark
                // three beats.
                t.note(bar, 288, 48, 1, 100);
                t.note(bar + 96, 96, 64, 2, 60).note(bar + 192, 96, 64, 2, 60);
                if (even) {
                    melody(bar, 192, 95);
                    melody(bar + 192, 96, 70);
                } else {
                    melody(bar, 96, 95);
                    melody(bar + 96, 96, 70);
                    melody(bar + 192, 96, 75);
                }
                break;
            case Tune::Four:
                // The bass falls on beats 1 and 3, the third softer (85 against 100), so the
                // measure reads as four beats and not two.
                t.note(bar, 192, 48, 1, 100).note(bar + 192, 192, 43, 1, 85);
                if (even) {
                    melody(bar, 96, 95);
                    melody(bar + 96, 96, 70);
                    melody(bar + 192, 96, 85);
                    melody(bar + 288, 96, 70);
                } else {
                    melody(bar, 192, 95);
                    melody(bar + 192, 192, 85);
                }
                break;
            case Tune::Two:
                // Bass on beat 1 and a soft chord on beat 2, so strong and weak beats alternate
                // every 96 ticks.
                t.note(bar, 96, 48, 1, 100).note(bar + 96, 96, 64, 2, 60);
                if (even) {
                    melody(bar, 48, 95);
                    melody(bar + 48, 48, 70);
                    melody(bar + 96, 96, 75);
                } else {
                    melody(bar, 96, 95);
                    melody(bar + 96, 96, 70);
                }
                break;
        }
    }
    return t;
}

TEST(MidiMetre, TheNotesTellTheMetreWhereTheSignatureDoesNot) {
    enum class Header { None, OneFour, FiveFour, FourFour, ThreeFour, EveryMeasure };
    struct Case {
        const char* what;
        Tune tune;
        Header header;
        int beats;
        const char* warning;  // empty for none
    };
    // The file's 4/4 over a tune in two is expected to stay 4/4 without a warning: four beats hold
    // the same pattern of strong and weak beats as two.
    const Case cases[] = {
        {"waltz, no signature", Tune::Waltz, Header::None, 3,
         "文件没有拍号，按音符判断为 3/4 拍导入。"},
        {"4/4, no signature", Tune::Four, Header::None, 4, ""},
        {"2/4, no signature", Tune::Two, Header::None, 2,
         "文件没有拍号，按音符判断为 2/4 拍导入。"},
        {"waltz under 1/4", Tune::Waltz, Header::OneFour, 3,
         "拍号 1/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 3/4 拍导入。"},
        {"4/4 under 1/4", Tune::Four, Header::OneFour, 4,
         "拍号 1/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 4/4 拍导入。"},
        {"2/4 under 1/4", Tune::Two, Header::OneFour, 2,
         "拍号 1/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 2/4 拍导入。"},
        {"waltz under 5/4", Tune::Waltz, Header::FiveFour, 3,
         "拍号 5/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 3/4 拍导入。"},
        {"4/4 under 5/4", Tune::Four, Header::FiveFour, 4,
         "拍号 5/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 4/4 拍导入。"},
        {"2/4 under 5/4", Tune::Two, Header::FiveFour, 2,
         "拍号 5/4 的小节不是 2、3 或 4 个四分音符长，按音符判断为 2/4 拍导入。"},
        {"waltz under 3/4", Tune::Waltz, Header::ThreeFour, 3, ""},
        {"waltz under 4/4", Tune::Waltz, Header::FourFour, 3,
         "拍号 4/4 与音符的强弱不符，按音符判断为 3/4 拍导入。"},
        {"4/4 under 3/4", Tune::Four, Header::ThreeFour, 4,
         "拍号 3/4 与音符的强弱不符，按音符判断为 4/4 拍导入。"},
        // Two beats or four are the same beats: the file's measure stays.
        {"2/4 under 4/4", Tune::Two, Header::FourFour, 4, ""},
        {"waltz, a signature every measure", Tune::Waltz, Header::EveryMeasure, 3,
         "乐曲的拍号改变了 7 次，按音符判断为 3/4 拍导入。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track t = metred(c.tune);
        switch (c.header) {
            case Header::None:
                break;
            case Header::OneFour:
                // The exponent 2 is the power of two that gives the denominator, so this writes
                // 1/4.
                t.time(0, 1, 2);
                break;
            case Header::FiveFour:
                t.time(0, 5, 2);
                break;
            case Header::FourFour:
                t.time(0, 4, 2);
                break;
            case Header::ThreeFour:
                t.time(0, 3, 2);
                break;
            case Header::EveryMeasure:
                // Signatures at every 288-tick waltz measure, alternating 4/4 and 3/4. That is
                // eight signatures, and the expected warning counts 7 changes.
                for (int m = 0; m < 8; ++m) {
                    t.time(m * 288, m % 2 == 0 ? 4 : 3, 2);
                }
                break;
        }
        const ImportedMusic m = readOk(test::oneTrack(t));
        EXPECT_EQ(m.beatsPerMeasure, c.beats);
        // An empty expected warning means the read must produce no warnings.
        if (*c.warning == 0) {
            EXPECT_TRUE(m.warnings.empty()) << m.warnings.front();
        } else {
            EXPECT_EQ(m.warnings, std::vector<std::string>{c.warning});
        }
    }
}

TEST(MidiMetre, ARestlessSignatureOverTooFewNotesFallsBackToFourFour) {
    Track t;
    // Six single-quarter notes, each under a new signature: 1/4 and 7/8 (exponent 3, eighths) in
    // turn. There are too few notes to find a metre, so 4/4 is expected, and the warning names
    // only the first signature.
    for (int m = 0; m < 6; ++m) {
        t.time(m * 96, m % 2 == 0 ? 1 : 7, m % 2 == 0 ? 2 : 3).note(m * 96, 96, 60 + m);
    }
    const ImportedMusic m = readOk(test::oneTrack(t));
    EXPECT_EQ(m.beatsPerMeasure, 4);
    EXPECT_EQ(m.warnings, std::vector<std::string>{
                              "拍号 1/4 的小节不是 2、3 或 4 个四分音符长，按 4/4 拍导入。"});
}

}  // namespace
}  // namespace lumora
