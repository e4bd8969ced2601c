#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "EditFixture.h"
#include "arrangement/ArrangementStyle.h"
#include "editing/MeasureEdit.h"
#include "files/MidiExport.h"
#include "harmony/Accompaniment.h"
#include "harmony/Tables.h"
#include "playback/NullOut.h"

namespace lumora {
namespace {

constexpr std::uint8_t kC = 96, kAm = 36, kF = 192, kG = 224;
constexpr std::uint8_t kEb = 168, kCm = 100, kAb = 40, kBb = 72;
constexpr std::uint8_t kDiaoEb = 0x25;
constexpr int kDrumLine = 2, kBassLine = 3, kExtraLine = 4;
constexpr int kChordChannel = 0, kMelodyChannel = 1, kBassChannel = 3, kExtraChannel = 4;
constexpr int kDrumChannel = 9;

// A key struck in the MIDI export: when (ticks, 96 a quarter), which key, and
// for how long it sounded (-1: no note off in the file).
struct Struck {
    int tick;
    int key;
    int length;
    friend bool operator==(const Struck&, const Struck&) = default;
};

class Styles : public test::EditFixture {
  protected:
    // Quarter notes of the main melody, one list of degrees per measure.
    void melody(const std::vector<std::vector<int>>& measures) {
        int start = 1;
        for (const auto& measure : measures) {
            int col = start;
            for (int degree : measure) {
                write(1, col, static_cast<std::uint8_t>(degree + 1), 0);
                col += 2;
            }
            start = song.SongHeader.EndColumn;
        }
    }

    // A melody over C, Am, F and G, over and over, in the time signature;
    // more time on G than on A, so the automatic chords take the major order.
    void progressionSong(std::int16_t time, int measures = 16) {
        newSong(time);
        static const std::map<std::int16_t, std::vector<std::vector<int>>> kFigures = {
            {kTime44, {{1, 3, 5, 5}, {6, 1, 3, 6}, {4, 6, 1, 4}, {5, 7, 2, 5}}},
            {kTime34, {{1, 3, 5}, {6, 1, 3}, {4, 6, 1}, {5, 7, 5}}},
            {kTime24, {{1, 5}, {6, 3}, {4, 1}, {5, 2}}},
        };
        std::vector<std::vector<int>> all;
        for (int m = 0; m < measures; ++m) {
            all.push_back(kFigures.at(time)[static_cast<std::size_t>(m % 4)]);
        }
        melody(all);
    }

    static const ArrangementStyle& style(std::string_view id) {
        const ArrangementStyle* s = findStyle(id);
        EXPECT_NE(s, nullptr) << id;
        return s != nullptr ? *s : arrangementStyles()[0];
    }
    bool apply(std::string_view id) { return applyStyle(ctx, tally, style(id)); }

    // Columns of the beats of each measure on the chord line.
    std::vector<std::vector<int>> beats() const {
        const std::vector<std::int16_t> bars = barColumns(song);
        std::vector<std::vector<int>> out;
        for (std::size_t b = 0; b + 1 < bars.size(); ++b) {
            out.emplace_back();
            for (int col = bars[b] + 1; col < bars[b + 1]; ++col) {
                const std::uint8_t note = song.ScoreGrid.note(col, kChordLine);
                if (note == 1 || note > 30) {
                    out.back().push_back(col);
                }
            }
        }
        return out;
    }

    // The pattern each beat plays, read as the players read the cells: a
    // chord line's pattern changes on a chord cell with a pattern number, a
    // drum line's on any beat with one. Indexed [measure from 0][beat].
    std::vector<std::vector<int>> patternsInForce(int line) const {
        std::vector<std::vector<int>> out;
        int pattern = 1;
        for (const auto& measure : beats()) {
            out.emplace_back();
            for (int col : measure) {
                const Cell c = song.ScoreGrid.cell(col, line);
                if (c.attr != 0 && (line != kChordLine || c.note > 30)) {
                    pattern = c.attr;
                }
                out.back().push_back(pattern);
            }
        }
        return out;
    }

    // The chord pattern on the first beat of the measure (from 1).
    int chordPattern(int measure) const {
        return patternsInForce(kChordLine)[static_cast<std::size_t>(measure - 1)][0];
    }

    std::vector<Struck> struck(int channel) {
        NullOut out;
        const MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        std::vector<Struck> notes;
        std::map<int, std::size_t> sounding;  // key -> index in notes
        for (const TimedMessage& m : exportedMessages(buffer, song.SongHeader.Tempo)) {
            if (static_cast<int>(m.message & 0x0F) != channel) {
                continue;
            }
            const int tick = static_cast<int>(
                std::lround(static_cast<double>(m.micros) * 96 * song.SongHeader.Tempo / 60e6));
            const int status = static_cast<int>(m.message & 0xF0);
            const int key = static_cast<int>((m.message >> 8) & 0x7F);
            const bool on = status == 0x90 && ((m.message >> 16) & 0x7F) != 0;
            if (on) {
                sounding[key] = notes.size();
                notes.push_back({tick, key, -1});
            } else if ((status == 0x80 || status == 0x90) && sounding.contains(key)) {
                Struck& s = notes[sounding[key]];
                s.length = s.length < 0 ? tick - s.tick : s.length;
            }
        }
        return notes;
    }

    MelodyTally tally;
};

// The instruments and volumes of each style, in menu order; -1: no pad or guitar line.
TEST_F(Styles, MenuOrderAndInstruments) {
    struct Expected {
        std::string_view menu;
        std::string_view id;
        int chords, chordVolume, bass, bassVolume, extra, extraVolume;
    };
    const Expected expected[] = {
        {"流行乐1(POP1)", "POP1", 0, 90, 33, 100, 48, 70},
        {"流行乐2(POP2)", "POP2", 4, 90, 34, 100, 25, 80},
        {"摇滚1(Rock1)", "Rock1", 29, 95, 34, 105, -1, 0},
        {"摇滚2(Rock2)", "Rock2", 30, 95, 33, 105, 18, 65},
        {"摇滚3(Rock3)", "Rock3", 27, 90, 33, 100, 16, 65},
        {"爵士1(Jazz1)", "Jazz1", 26, 85, 32, 105, -1, 0},
        {"爵士2(Jazz2)", "Jazz2", 0, 85, 32, 105, 49, 60},
        {"乡村1(Country1)", "Country1", 25, 90, 32, 100, 105, 75},
    };
    ASSERT_EQ(arrangementStyles().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(arrangementStyles()[i].menuText, e.menu);
        EXPECT_EQ(arrangementStyles()[i].id, e.id);
        progressionSong(kTime44, 4);
        ASSERT_TRUE(apply(e.id));
        const auto& lines = song.Tracks;
        EXPECT_EQ(lines[kChordLine].yueqi_bianhao, e.chords);
        EXPECT_EQ(lines[kChordLine].Volume, e.chordVolume);
        EXPECT_EQ(lines[kBassLine].name, kBassLineName);
        EXPECT_EQ(lines[kBassLine].shuxing, kKindMelody);
        EXPECT_EQ(lines[kBassLine].yueqi_bianhao, e.bass);
        EXPECT_EQ(lines[kBassLine].Volume, e.bassVolume);
        EXPECT_EQ(lines[kDrumLine].shuxing, kKindDrums);
        if (e.extra >= 0) {
            EXPECT_EQ(lines[kExtraLine].name, kStyleLineName);
            EXPECT_EQ(lines[kExtraLine].shuxing, kKindMelody);
            EXPECT_EQ(lines[kExtraLine].yueqi_bianhao, e.extra);
            EXPECT_EQ(lines[kExtraLine].Volume, e.extraVolume);
            EXPECT_FALSE(struck(kExtraChannel).empty());
        } else {
            EXPECT_TRUE(lines[kExtraLine].shuxing.empty());
        }
        EXPECT_TRUE(test::scoreIsWhole(song));
        EXPECT_TRUE(test::savedSongOpens(song));
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(Styles, IdsInAnyLetterCase) {
    EXPECT_EQ(findStyle("jazz1"), &arrangementStyles()[5]);
    EXPECT_EQ(findStyle("COUNTRY1"), &arrangementStyles()[7]);
    EXPECT_EQ(findStyle("pop1"), &arrangementStyles()[0]);
    for (std::string_view unknown : {"", "POP", "POP12", "Jazz 1", "流行乐1(POP1)"}) {
        EXPECT_EQ(findStyle(unknown), nullptr) << unknown;
    }
}

// Chord patterns on measures 1, 4, 8 and the last of a 16-measure song.
TEST_F(Styles, ChordPatternsByMeasure) {
    struct Expected {
        std::string_view id;
        std::int16_t time;
        std::array<int, 4> patterns;  // measures 1, 4, 8, 16
    };
    const Expected expected[] = {
        {"POP1", kTime44, {2, 4, 4, 27}},        {"POP2", kTime44, {3, 3, 5, 27}},
        {"Rock1", kTime44, {11, 23, 23, 27}},    {"Rock2", kTime44, {23, 23, 11, 27}},
        {"Rock3", kTime44, {24, 22, 22, 27}},    {"Jazz1", kTime44, {14, 22, 22, 27}},
        {"Jazz2", kTime44, {22, 22, 14, 27}},    {"Country1", kTime44, {17, 17, 2, 27}},
        {"POP1", kTime34, {20, 20, 20, 27}},     {"Rock1", kTime34, {12, 12, 12, 27}},
        {"Rock3", kTime34, {25, 25, 25, 27}},    {"Jazz1", kTime34, {15, 15, 15, 27}},
        {"Country1", kTime34, {18, 18, 20, 27}}, {"Jazz2", kTime24, {16, 16, 16, 27}},
        {"Country1", kTime24, {19, 19, 21, 27}}, {"Rock2", kTime24, {13, 13, 13, 27}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << e.id << " time " << e.time);
        progressionSong(e.time);
        ASSERT_TRUE(apply(e.id));
        EXPECT_EQ((std::array<int, 4>{chordPattern(1), chordPattern(4), chordPattern(8),
                                      chordPattern(16)}),
                  e.patterns);
        // The automatic chords, one a measure.
        for (int m = 0; m < 16; ++m) {
            const std::uint8_t chords[] = {kC, kAm, kF, kG};
            EXPECT_EQ(song.ScoreGrid.note(beats()[static_cast<std::size_t>(m)][0], kChordLine),
                      chords[m % 4])
                << m;
        }
    }
}

// Grooves by time signature and tempo, the fill on the last two beats of
// measures 7 and 15, the ending on measure 16.
TEST_F(Styles, DrumGroovesFillsAndEnding) {
    struct Expected {
        std::string_view id;
        std::int16_t time;
        int tempo;
        int groove, fill;
    };
    const Expected expected[] = {
        {"POP1", kTime44, 120, 38, 47},     {"POP1", kTime44, 90, 39, 47},
        {"POP1", kTime34, 90, 43, 47},      {"POP1", kTime34, 140, 14, 47},
        {"POP2", kTime24, 120, 45, 47},     {"Rock1", kTime44, 80, 39, 47},
        {"Rock2", kTime44, 120, 39, 47},    {"Rock2", kTime44, 160, 38, 47},
        {"Rock3", kTime44, 120, 40, 48},    {"Rock3", kTime34, 120, 44, 48},
        {"Jazz1", kTime44, 180, 41, 48},    {"Jazz2", kTime24, 120, 46, 48},
        {"Country1", kTime44, 120, 42, 47}, {"Country1", kTime44, 150, 38, 47},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << e.id << " time " << e.time << " tempo " << e.tempo);
        progressionSong(e.time);
        song.SongHeader.Tempo = static_cast<std::int16_t>(e.tempo);
        ASSERT_TRUE(apply(e.id));
        const auto drums = patternsInForce(kDrumLine);
        std::set<std::pair<int, int>> fills;  // (measure from 1, beat from 1)
        for (std::size_t m = 0; m < drums.size(); ++m) {
            for (std::size_t b = 0; b < drums[m].size(); ++b) {
                const int p = drums[m][b];
                if (m == 15) {
                    EXPECT_EQ(p, 49) << "measure 16";
                } else if (p == e.fill) {
                    fills.insert({static_cast<int>(m) + 1, static_cast<int>(b) + 1});
                } else {
                    EXPECT_EQ(p, e.groove) << "measure " << m + 1 << " beat " << b + 1;
                }
            }
        }
        const int beats = kMeterBeats[static_cast<std::size_t>(e.time)];
        std::set<std::pair<int, int>> expectedFills;
        for (int m : {7, 15}) {
            for (int b = std::max(1, beats - 1); b <= beats; ++b) {
                expectedFills.insert({m, b});
            }
        }
        EXPECT_EQ(fills, expectedFills);
    }
}

// The bass of C, Am, F, G in C and of the same degrees in bE (bE, Cm, bA,
// bB), chords set by hand: the keys it strikes, when, and for how long.
TEST_F(Styles, BassLinesInCAndInEFlat) {
    struct Expected {
        std::string_view id;
        std::vector<int> onsets;  // within each measure
        int length;               // units each note sounds
        std::vector<int> inC, inEb;
    };
    const std::vector<int> quarters = {0, 96, 192, 288};
    const std::vector<int> rootFifthC = {48, 55, 45, 52, 41, 48, 43, 50};
    const std::vector<int> rootFifthEb = {51, 58, 48, 55, 44, 51, 46, 53};
    const std::vector<int> walkingC = {48, 52, 55, 47, 45, 48, 52, 43,
                                       41, 45, 48, 45, 43, 47, 50, 45};
    const std::vector<int> walkingEb = {51, 55, 58, 50, 48, 51, 55, 46,
                                        44, 48, 51, 48, 46, 50, 53, 48};
    const Expected expected[] = {
        {"POP1", {0}, 384, {48, 45, 41, 43}, {51, 48, 44, 46}},
        {"POP2", {0, 192}, 192, rootFifthC, rootFifthEb},
        {"Rock1", {0, 192}, 192, rootFifthC, rootFifthEb},
        {"Rock2",
         quarters,
         96,
         {48, 48, 48, 48, 45, 45, 45, 45, 41, 41, 41, 41, 43, 43, 43, 43},
         {51, 51, 51, 51, 48, 48, 48, 48, 44, 44, 44, 44, 46, 46, 46, 46}},
        {"Rock3", {0, 192}, 192, rootFifthC, rootFifthEb},
        {"Jazz1", quarters, 96, walkingC, walkingEb},
        {"Jazz2", quarters, 96, walkingC, walkingEb},
        // Boom-chick: root and fifth, each a quarter followed by a rest.
        {"Country1", {0, 192}, 96, rootFifthC, rootFifthEb},
    };
    for (const Expected& e : expected) {
        for (const bool flat : {false, true}) {
            SCOPED_TRACE(testing::Message() << e.id << (flat ? " in bE" : " in C"));
            progressionSong(kTime44, 4);
            if (flat) {
                song.SongHeader.Diao = kDiaoEb;
            }
            const std::array<std::uint8_t, 4> chords =
                flat ? std::array<std::uint8_t, 4>{kEb, kCm, kAb, kBb}
                     : std::array<std::uint8_t, 4>{kC, kAm, kF, kG};
            for (std::size_t m = 0; m < 4; ++m) {
                song.ScoreGrid.note(beats()[m][0], kChordLine) = chords[m];
            }
            ASSERT_TRUE(apply(e.id));
            // Chords set by hand stay as they are.
            for (std::size_t m = 0; m < 4; ++m) {
                EXPECT_EQ(song.ScoreGrid.note(beats()[m][0], kChordLine), chords[m]);
            }
            const std::vector<Struck> bass = struck(kBassChannel);
            const std::vector<int>& keys = flat ? e.inEb : e.inC;
            ASSERT_EQ(bass.size(), keys.size());
            for (std::size_t i = 0; i < bass.size(); ++i) {
                const std::size_t perMeasure = e.onsets.size();
                EXPECT_EQ(bass[i].tick,
                          384 * static_cast<int>(i / perMeasure) + e.onsets[i % perMeasure])
                    << i;
                EXPECT_EQ(bass[i].key, keys[i]) << i;
                if (i + 1 < bass.size()) {
                    EXPECT_EQ(bass[i].length, e.length) << i;
                }
            }
        }
    }
}

// Three-beat country: the boom alternates root and fifth from measure to measure.
TEST_F(Styles, BoomChickInThreeFour) {
    progressionSong(kTime34, 4);
    ASSERT_TRUE(apply("Country1"));
    const std::vector<Struck> bass = struck(kBassChannel);
    EXPECT_EQ(bass,
              (std::vector<Struck>{{0, 48, 96}, {288, 52, 96}, {576, 41, 96}, {864, 50, 96}}));
}

// The jazz figures swing: eighths of 64 and 32 units. The melody's own eighths
// stay straight.
TEST_F(Styles, JazzEighthsSwingInTheExport) {
    progressionSong(kTime44, 4);
    // An eighth opens the melody.
    write(1, 1, 2, 1);
    const std::vector<Struck> melodyBefore = struck(kMelodyChannel);
    ASSERT_EQ(melodyBefore[0], (Struck{0, 60, 48}));
    ASSERT_TRUE(apply("Jazz1"));
    EXPECT_EQ(struck(kMelodyChannel), melodyBefore);

    // The ride of measure 2: ding (0), ding (96), a (160), ding (192), ding (288), a (352).
    std::set<int> ride;
    for (const Struck& s : struck(kDrumChannel)) {
        if (s.key == 51 && s.tick >= 384 && s.tick < 768) {
            ride.insert(s.tick - 384);
        }
    }
    EXPECT_EQ(ride, (std::set<int>{0, 96, 160, 192, 288, 352}));
    // The comping chords: on 1 and on the swung "and" of 2, each 64 long.
    std::set<std::pair<int, int>> comp;
    for (const Struck& s : struck(kChordChannel)) {
        if (s.tick >= 384 && s.tick < 768) {
            comp.insert({s.tick - 384, s.length});
        }
    }
    EXPECT_EQ(comp, (std::set<std::pair<int, int>>{{0, 64}, {160, 64}}));

    // A straight style has its eighths 48 apart and none on 64.
    progressionSong(kTime44, 4);
    ASSERT_TRUE(apply("Rock1"));
    std::set<int> offsets;
    for (const Struck& s : struck(kDrumChannel)) {
        offsets.insert(s.tick % 96);
    }
    EXPECT_TRUE(offsets.contains(48));
    EXPECT_FALSE(offsets.contains(64));
}

// No figure runs past the bar line: every pattern set on a beat lasts at most
// what is left of the measure from there, in every style and time signature.
TEST_F(Styles, PatternsFitTheirMeasures) {
    const Tables& t = tables();
    for (const std::int16_t time : {kTime44, kTime34, kTime24}) {
        for (const ArrangementStyle& s : arrangementStyles()) {
            SCOPED_TRACE(testing::Message() << s.id << " time " << time);
            progressionSong(time);
            ASSERT_TRUE(applyStyle(ctx, tally, s));
            const int beatsPerMeasure = kMeterBeats[static_cast<std::size_t>(time)];
            for (const auto& measure : beats()) {
                ASSERT_EQ(static_cast<int>(measure.size()), beatsPerMeasure);
                for (std::size_t b = 0; b < measure.size(); ++b) {
                    const int left = 96 * (beatsPerMeasure - static_cast<int>(b));
                    const Cell chord = song.ScoreGrid.cell(measure[b], kChordLine);
                    const int drum = song.ScoreGrid.attr(measure[b], kDrumLine);
                    for (int g = 0; g < static_cast<int>(kPatternGroups); ++g) {
                        if (chord.attr != 0 && chord.note > 30) {
                            EXPECT_LE(patternGroupTotal(t.ChordPatterns, chord.attr, g), left)
                                << "chord pattern " << int{chord.attr};
                        }
                        if (drum != 0) {
                            EXPECT_LE(patternGroupTotal(t.DrumPatterns, drum, g), left)
                                << "drum pattern " << drum;
                        }
                    }
                }
            }
            EXPECT_TRUE(test::scoreIsWhole(song));
        }
    }
}

TEST_F(Styles, ApplyingTwiceEqualsApplyingOnce) {
    for (const std::int16_t time : {kTime44, kTime34}) {
        for (const ArrangementStyle& s : arrangementStyles()) {
            SCOPED_TRACE(testing::Message() << s.id << " time " << time);
            progressionSong(time, 9);
            song.SongHeader.Diao = kDiaoEb;
            ASSERT_TRUE(applyStyle(ctx, tally, s));
            const CellGrid grid = song.ScoreGrid;
            const auto lines = song.Tracks;
            EXPECT_FALSE(applyStyle(ctx, tally, s));
            EXPECT_EQ(song.ScoreGrid, grid);
            EXPECT_EQ(song.Tracks, lines);
        }
    }
}

// A chord set by hand stays, in a key other than C too; the measures without
// one get the automatic chords.
TEST_F(Styles, ChordsSetByHandStay) {
    constexpr std::uint8_t kFm = 196;
    progressionSong(kTime44, 4);
    song.SongHeader.Diao = kDiaoEb;
    song.ScoreGrid.note(beats()[1][0], kChordLine) = kFm;
    ASSERT_TRUE(apply("POP1"));
    std::vector<int> chords;
    for (const auto& measure : beats()) {
        chords.push_back(song.ScoreGrid.note(measure[0], kChordLine));
    }
    EXPECT_EQ(chords, (std::vector<int>{kEb, kFm, kAb, kBb}));
    std::vector<int> bass;
    for (const Struck& s : struck(kBassChannel)) {
        bass.push_back(s.key);
    }
    EXPECT_EQ(bass, (std::vector<int>{51, 41, 44, 46}));
}

// A chord code without a root, as only a damaged file holds, leaves its
// measure's bass resting instead of striking a made-up key.
TEST_F(Styles, ACodeWithoutARootGivesNoBass) {
    progressionSong(kTime44, 3);
    song.ScoreGrid.note(beats()[1][0], kChordLine) = 31;
    ASSERT_TRUE(apply("Jazz1"));
    std::vector<int> ticks;
    for (const Struck& s : struck(kBassChannel)) {
        ticks.push_back(s.tick);
    }
    EXPECT_EQ(ticks, (std::vector<int>{0, 96, 192, 288, 768, 864, 960, 1056}));
}

// Another style rewrites the same lines; one without a pad silences the pad
// line the first one wrote.
TEST_F(Styles, AnotherStyleReplacesTheFirst) {
    progressionSong(kTime44, 8);
    ASSERT_TRUE(apply("POP1"));
    ASSERT_FALSE(struck(kExtraChannel).empty());
    ASSERT_TRUE(apply("Jazz1"));
    EXPECT_TRUE(struck(kExtraChannel).empty());
    EXPECT_EQ(song.Tracks[kExtraLine].name, kStyleLineName);
    EXPECT_EQ(song.Tracks[kBassLine].yueqi_bianhao, 32);
    EXPECT_EQ(chordPattern(1), 14);
    int bassLines = 0;
    for (const track& t : song.Tracks) {
        bassLines += t.name == kBassLineName ? 1 : 0;
    }
    EXPECT_EQ(bassLines, 1);
}

// Measures after the last note: chords and drums stop, the bass rests.
TEST_F(Styles, SilenceAfterTheLastNote) {
    progressionSong(kTime44, 4);
    write(1, song.SongHeader.EndColumn, 1, 0);  // a rest opens a fifth measure
    write(1, song.SongHeader.EndColumn, 1, 0);  // and a sixth
    ASSERT_EQ(beats().size(), 6u);
    ASSERT_TRUE(apply("Rock1"));
    EXPECT_EQ(chordPattern(4), 27);
    EXPECT_EQ(chordPattern(5), 1);
    EXPECT_EQ(chordPattern(6), 1);
    EXPECT_EQ(patternsInForce(kDrumLine)[3][0], 49);
    EXPECT_EQ(patternsInForce(kDrumLine)[4][0], 1);
    for (const Struck& s : struck(kBassChannel)) {
        EXPECT_LT(s.tick, 4 * 384);
    }
    for (const int channel : {kChordChannel, kDrumChannel}) {
        std::set<int> ticks;
        for (const Struck& s : struck(channel)) {
            if (s.tick >= 3 * 384) {
                ticks.insert(s.tick);
            }
        }
        EXPECT_EQ(ticks, std::set<int>{3 * 384}) << channel;
    }
}

TEST_F(Styles, RefusalsChangeNothing) {
    // No notes: the message of the automatic chords.
    newSong(kTime44);
    melody({{0, 0, 0, 0}, {0, 0, 0, 0}});
    const CellGrid grid = song.ScoreGrid;
    const auto lines = song.Tracks;
    EXPECT_FALSE(apply("POP1"));
    EXPECT_EQ(messages(), std::vector<std::string>{kUnsureKeyMessage});
    EXPECT_EQ(song.ScoreGrid, grid);
    EXPECT_EQ(song.Tracks, lines);

    // Every line taken: no room for the drums, then none for the bass.
    progressionSong(kTime44, 4);
    ui.messages.clear();
    for (int l = 2; l < kLines; ++l) {
        song.Tracks[static_cast<std::size_t>(l)].shuxing = kKindLyrics;
    }
    const CellGrid full = song.ScoreGrid;
    EXPECT_FALSE(apply("Jazz1"));
    song.Tracks[kDrumLine].shuxing = kKindDrums;
    EXPECT_FALSE(apply("Jazz1"));
    EXPECT_EQ(messages(), (std::vector<std::string>{kNoDrumLineMessage, kNoBassLineMessage}));
    EXPECT_EQ(song.ScoreGrid, full);
}

}  // namespace
}  // namespace lumora
