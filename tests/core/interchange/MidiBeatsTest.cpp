// Tunes played in by hand: the reader finds their beats from the notes and
// puts every note on its beat.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "interchange/BeatTracker.h"
#include "interchange/PlayedTune.h"
#include "interchange/Readers.h"
#include "interchange/SmfWriter.h"

namespace lumora {
namespace {

using test::Track;

using test::Playing;
using test::Written;

// Measures of 4/4 in beats: plain, eighths and a held note, dotted, sixteenths.
const std::vector<std::vector<Written>> kPlain = {
    {{0, 1, 90}, {1, 1}, {2, 1, 80}, {3, 1}},
    {{0, 0.5, 90}, {0.5, 0.5}, {1, 1}, {2, 2, 80}},
    {{0, 1.5, 90}, {1.5, 0.5}, {2, 1, 80}, {3, 1}},
    {{0, 0.25, 90}, {0.25, 0.25}, {0.5, 0.5}, {1, 1}, {2, 0.5, 80}, {2.5, 0.5}, {3, 1}},
};
// Long notes struck loud between the beats, the beats themselves silent.
const std::vector<Written> kSyncopated = {
    {0, 0.5, 80}, {0.5, 1, 118}, {1.5, 1, 118}, {2.5, 1, 118}, {3.5, 0.5, 70}};
// Triplet eighths played evenly, beside plain beats.
const std::vector<Written> kTriplets = {
    {0, 1.0 / 3, 90}, {1.0 / 3, 1.0 / 3},     {2.0 / 3, 1.0 / 3},     {1, 1, 80},
    {2, 1.0 / 3, 80}, {2 + 1.0 / 3, 1.0 / 3}, {2 + 2.0 / 3, 1.0 / 3}, {3, 1}};

// The tune: measure m takes its rhythm from the m-th of the patterns (in turn).
std::vector<Written> tune(int measures, const std::vector<std::vector<Written>>& patterns) {
    std::vector<Written> out;
    for (int m = 0; m < measures; ++m) {
        for (Written w : patterns[static_cast<std::size_t>(m) % patterns.size()]) {
            w.beat += 4 * m;
            w.key = 60 + static_cast<int>((out.size() * 5) % 12);
            out.push_back(w);
        }
    }
    return out;
}

std::vector<Written> later(std::vector<Written> notes, double beats) {
    for (Written& w : notes) {
        w.beat += beats;
    }
    return notes;
}

// The tune a beat later, after an eighth that leads into it.
std::vector<Written> withPickup(const std::vector<Written>& notes) {
    std::vector<Written> out = {{0.5, 0.5, 70, 67}};
    for (const Written& w : later(notes, 1)) {
        out.push_back(w);
    }
    return out;
}

// The tune played into a keyboard, with the tempo and metre of its file.
test::Bytes perform(const std::vector<Written>& notes, const Playing& p) {
    Track t;
    t.tempo(0, 500000).time(0, 4, 2);
    test::play(t, notes, p, 0, 12345);
    return test::oneTrack(t, test::kPlayedDivision);
}

using Onsets = std::vector<std::tuple<int, int>>;  // onset in units, pitch

Onsets writtenOnsets(const std::vector<Written>& notes) {
    Onsets out;
    for (const Written& w : notes) {
        out.emplace_back(static_cast<int>(std::lround(w.beat * 96)), w.key);
    }
    return out;
}

Onsets readOnsets(const ImportedPart& part) {
    Onsets out;
    for (const ImportedNote& n : part.notes) {
        out.emplace_back(n.onset, n.pitch);
    }
    return out;
}

// The notes that are not where they are written, as "written->read" by index.
std::string misplaced(const Onsets& read, const Onsets& written) {
    std::string out;
    for (std::size_t i = 0; i < std::max(read.size(), written.size()); ++i) {
        const auto r = i < read.size() ? std::get<0>(read[i]) : -1;
        const auto w = i < written.size() ? std::get<0>(written[i]) : -1;
        if (r != w || (i < read.size() && i < written.size() && read[i] != written[i])) {
            out += std::to_string(i) + ":" + std::to_string(w) + "->" + std::to_string(r) + " ";
        }
    }
    return out;
}

bool tracked(const ImportedMusic& m) {
    for (const std::string& w : m.warnings) {
        if (w.starts_with("文件的节拍与演奏不符，已按音符找出节拍：")) {
            return true;
        }
    }
    return false;
}

double steady(double bpm, int) {
    return bpm;
}

struct PlayedCase {
    const char* what;
    std::vector<Written> notes;
    Playing playing;
    int tempo;  // the song's, as heard
};

TEST(MidiBeats, PlayedTunesLandOnTheirBeats) {
    using std::placeholders::_1;
    const std::vector<PlayedCase> cases = {
        {"steady at 100 a minute, the file saying 120",
         tune(16, kPlain),
         {std::bind(steady, 100.0, _1)},
         100},
        {"steady at 137 a minute", tune(16, kPlain), {std::bind(steady, 137.0, _1)}, 137},
        {"drifting 8 % around 96 a minute",
         tune(24, kPlain),
         {[](int k) { return 96 * (1 + 0.08 * std::sin(k * 2 * M_PI / 24)); }},
         96},
        {"slowing down by 8 % and more",
         tune(16, kPlain),
         {[](int k) { return 110 * (1 - 0.12 * k / 64.0); }},
         103},
        {"from 90 to 126 a minute halfway",
         tune(16, kPlain),
         {[](int k) { return k < 32 ? 90.0 : 126.0; }},
         105},
        {"two beats of silence first: the tune starts halfway through measure 1",
         later(tune(8, kPlain), 2),
         {std::bind(steady, 100.0, _1)},
         100},
        {"an eighth before the first beat",
         withPickup(tune(8, kPlain)),
         {std::bind(steady, 100.0, _1)},
         100},
        {"off-beat accents in every other measure",
         tune(16, {kPlain[0], kSyncopated}),
         {std::bind(steady, 104.0, _1)},
         104},
        // A triplet eighth and a sixteenth lie 54 ms apart at 92 a minute:
        // evenly played triplets are within 15 ms.
        {"even triplets", tune(16, {kPlain[1], kTriplets}), {std::bind(steady, 92.0, _1), 15}, 92},
    };
    for (const PlayedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = readMidi(perform(c.notes, c.playing));
        ASSERT_TRUE(r.music) << r.error;
        const ImportedMusic& m = *r.music;
        EXPECT_TRUE(tracked(m));
        EXPECT_EQ(misplaced(readOnsets(m.parts.at(0)), writtenOnsets(c.notes)), "");
        EXPECT_NEAR(m.tempo, c.tempo, 3);
        EXPECT_EQ(m.beatsPerMeasure, 4);
        // The notes as heard follow the same beats as the placed ones.
        ASSERT_EQ(m.parts[0].sounding.size(), c.notes.size());
        double far = 0;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            far = std::max(far, std::abs(m.parts[0].sounding[i].onset - c.notes[i].beat * 96));
        }
        EXPECT_LT(far, 12);
    }
}

TEST(MidiBeats, PlayedTripletsComeInAsTripletGroups) {
    const std::vector<Written> notes = tune(16, {kPlain[1], kTriplets});
    const ReadResult r = readMidi(perform(notes, {[](int) { return 92.0; }, 15}));
    ASSERT_TRUE(r.music) << r.error;
    const std::vector<ImportedNote>& read = r.music->parts.at(0).notes;
    ASSERT_EQ(read.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(read[i].triplet, std::abs(notes[i].length - 1.0 / 3) < 1e-9) << i;
        EXPECT_EQ(read[i].duration, static_cast<int>(std::lround(notes[i].length * 96))) << i;
    }
}

TEST(MidiBeats, APlayedWarningSaysHowFarNotesMoved) {
    const ReadResult r = readMidi(perform(tune(8, kPlain), {[](int) { return 100.0; }, 30}));
    ASSERT_TRUE(r.music) << r.error;
    std::string warning;
    for (const std::string& w : r.music->warnings) {
        if (w.starts_with("文件的节拍与演奏不符")) {
            warning = w;
        }
    }
    // Played within 30 ms of the beats that the onsets themselves set.
    int mean = -1;
    int most = -1;
    ASSERT_EQ(std::sscanf(warning.c_str(),
                          "文件的节拍与演奏不符，已按音符找出节拍：音符的起点平均移动了 %d "
                          "毫秒，最多 %d 毫秒。",
                          &mean, &most),
              2)
        << warning;
    EXPECT_GT(mean, 0);
    EXPECT_LE(mean, most);
    EXPECT_LE(most, 60);
}

TEST(MidiBeats, TheMetreIsHeardOnTheTrackedBeats) {
    // A waltz without a time signature: a loud low note on each first beat,
    // quieter chords on the others.
    std::vector<Written> melody;
    std::vector<Written> chords;
    for (int m = 0; m < 24; ++m) {
        melody.push_back({3.0 * m, 1, 100, 50 + (m % 4) * 2});
        for (const int beat : {1, 2}) {
            for (const int tone : {0, 4, 7}) {
                chords.push_back({3.0 * m + beat, 1, 50, 60 + tone});
            }
        }
        melody.push_back({3.0 * m + 1.5, 0.5, 60, 72});
    }
    Track low;
    Track high;
    low.tempo(0, 500000);
    const Playing playing{[](int) { return 110.0; }};
    test::play(low, melody, playing, 0, 1);
    test::play(high, chords, playing, 1, 2);
    const ReadResult r = readMidi(test::smf(1, test::kPlayedDivision, {low.data(), high.data()}));
    ASSERT_TRUE(r.music) << r.error;
    EXPECT_TRUE(tracked(*r.music));
    EXPECT_EQ(r.music->beatsPerMeasure, 3);
    EXPECT_NEAR(r.music->tempo, 110, 3);
}

TEST(MidiBeats, KaraokeSyllablesFollowTheTrackedBeats) {
    // Each syllable at its note's onset as played, in a words track of its own.
    const std::vector<Written> notes = tune(8, kPlain);
    Track melody;
    Track words;
    std::vector<int> onsets;
    melody.tempo(0, 500000).time(0, 4, 2);
    test::play(melody, notes, {[](int) { return 100.0; }}, 0, 12345, &onsets);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        words.meta(onsets[i], 0x05, "la" + std::to_string(i));
    }
    const ReadResult r =
        readMidi(test::smf(1, test::kPlayedDivision, {melody.data(), words.data()}));
    ASSERT_TRUE(r.music) << r.error;
    const std::vector<ImportedNote>& read = r.music->parts.at(0).notes;
    ASSERT_EQ(read.size(), notes.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i].lyrics.size(), 1u) << i;
        EXPECT_EQ(read[i].lyrics[0].text, "la" + std::to_string(i));
    }
}

// A file written on its grid, or played to its click closely enough, keeps
// the file's grid: every note where the ticks put it.
TEST(MidiBeats, AFileOnItsGridKeepsIt) {
    Track t;
    std::vector<std::tuple<int, int, int>> expected;  // onset, duration, pitch
    const std::vector<Written> notes = tune(16, kPlain);
    int late = 0;
    std::size_t firstLate = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const int onset = static_cast<int>(std::lround(notes[i].beat * 96));
        const int length = static_cast<int>(std::lround(notes[i].length * 96));
        // Most a tick or two off; every sixth on a beat a noticeable 6 units late.
        int nudge = static_cast<int>(i % 3) * 5 - 5;
        if (i % 6 == 5 && onset % 96 == 0) {
            nudge = 30;
            firstLate = late++ == 0 ? i : firstLate;
        }
        const int key = 60 + static_cast<int>(i % 12);
        t.note(std::max(0, onset * 5 + nudge), length * 5 - 10, key);
        expected.emplace_back(onset, length, key);
    }
    ASSERT_GT(late, 0);
    const ReadResult r = readMidi(test::oneTrack(t, test::kPlayedDivision));
    ASSERT_TRUE(r.music) << r.error;
    std::vector<std::tuple<int, int, int>> read;
    for (const ImportedNote& n : r.music->parts.at(0).notes) {
        read.emplace_back(n.onset, n.duration, n.pitch);
    }
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(tracked(*r.music));
    EXPECT_EQ(r.music->tempo, 120);
    const std::string moved =
        std::to_string(late) + " 个音符不在十六分音符或三连音的位置上，已移到最近的位置。";
    EXPECT_NE(std::find(r.music->warnings.begin(), r.music->warnings.end(), moved),
              r.music->warnings.end());
    // Heard as the ticks have them.
    EXPECT_DOUBLE_EQ(r.music->parts[0].sounding.at(firstLate).onset,
                     notes[firstLate].beat * 96 + 6);
}

TEST(BeatMap, NotTrackedWithoutEnoughToGoOn) {
    auto notesAt = [](std::vector<double> onsets) {
        std::vector<HeardNote> notes;
        for (const double t : onsets) {
            notes.push_back({t, 40, 60, 80, 0});
        }
        return notes;
    };
    const double secondsPerUnit = 0.5 / 96;
    // Eleven onsets off the grid: too few to tell a beat.
    EXPECT_FALSE(
        findBeats(notesAt({0, 115, 230, 345, 460, 575, 690, 805, 920, 1035, 1150}), secondsPerUnit)
            .tracked());
    // A steady beat of 115 units is tracked, unless it goes on for more
    // beats than a song holds.
    std::vector<double> steady;
    for (int i = 0; i < 12'000; ++i) {
        steady.push_back(i * 115.0);
    }
    EXPECT_FALSE(findBeats(notesAt(steady), secondsPerUnit).tracked());
    steady.resize(40);
    const BeatMap map = findBeats(notesAt(steady), secondsPerUnit);
    ASSERT_TRUE(map.tracked());
    EXPECT_NEAR(map.toMusic(20 * 115.0), 20 * 96, 1);
}

TEST(BeatMap, IsMonotoneAndExtrapolatesAtTheEnds) {
    const BeatMap none;
    EXPECT_FALSE(none.tracked());
    EXPECT_EQ(none.toMusic(123.25), 123.25);
    const BeatMap map({100, 200, 320}, 2);
    EXPECT_DOUBLE_EQ(map.toMusic(100), 192);
    EXPECT_DOUBLE_EQ(map.toMusic(150), 240);
    EXPECT_DOUBLE_EQ(map.toMusic(260), 336);
    EXPECT_DOUBLE_EQ(map.toMusic(380), 432);  // at the last beat's length
    EXPECT_DOUBLE_EQ(map.toMusic(50), 144);   // at the first beat's length
    EXPECT_DOUBLE_EQ(map.toMusic(-200), 0);   // never before the start
    EXPECT_DOUBLE_EQ(map.beatLength(1000), 120);
    double last = -1;
    for (double t = -300; t < 600; t += 7) {
        EXPECT_GE(map.toMusic(t), last);
        last = map.toMusic(t);
    }
}

}  // namespace
}  // namespace lumora
