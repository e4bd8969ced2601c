// The silent replay to the column of the last pause, event by event, against
// the same replay tick by tick: for every column of a set of songs, the players,
// the transport, the device and the screen must end up the same, and so must
// what is heard afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "PlayFixture.h"
#include "model/LineKinds.h"
#include "playback/FastForward.h"

namespace lumora {
namespace {

using test::CollectingOut;

// A song of `measures` measures of `width` columns, bar lines on every line.
Song measuresSong(int measures, int width, std::int16_t timeSignature, std::int16_t tempo) {
    Song song = test::startUpSong();
    song.SongHeader.TimeSignature = timeSignature;
    song.SongHeader.Tempo = tempo;
    for (int m = 1; m <= measures; ++m) {
        for (int line = 0; line < kLines; ++line) {
            song.ScoreGrid.note(m * width, line) = kCodeBar;
        }
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(measures * width + 1);
    return song;
}

void put(Song& song, int line, int col, std::uint8_t note, std::uint8_t attr = 0) {
    test::setCell(song, line, col, note, attr);
}

// Everything from `col` on of one line is emptied, bar lines too: the line
// ends there while the others go on.
void cut(Song& song, int line, int col) {
    for (int c = col; c <= kLastColumn; ++c) {
        put(song, line, c, 0, 0);
    }
}

// Sixteenths with octave dots, a sharp, a dotted eighth, a triplet of eighths
// and a quarter tied to the next measure's first note of the same pitch.
void denseMelodyMeasure(Song& song, int line, int bar, int m) {
    const auto degree = [&](int i) { return static_cast<std::uint8_t>(2 + (m + line + i) % 7); };
    put(song, line, bar + 1, degree(0), 0x02);
    put(song, line, bar + 2, degree(1), 0x12);
    put(song, line, bar + 3, degree(2), 0x02);
    put(song, line, bar + 4, degree(3), 0x92);
    put(song, line, bar + 5, m % 2 == 1 ? kCodeSharp : kCodeFlat);
    put(song, line, bar + 6, degree(4), 0x01);
    put(song, line, bar + 7, kCodeDot, 0x01);
    put(song, line, bar + 8, degree(5), 0x02);
    for (int i = 0; i < 3; ++i) {
        put(song, line, bar + 10 + i, static_cast<std::uint8_t>(degree(6 + i) | kFlagTriplet),
            0x01);
    }
    put(song, line, bar + 14, static_cast<std::uint8_t>(degree(1) | kFlagTie), 0x00);
}

Song melodySong() {
    constexpr int kWidth = 16;
    Song song = measuresSong(8, kWidth, kTime44, 120);
    song.Tracks[2].shuxing = kKindMelody;
    song.Tracks[3].shuxing = kKindLyrics;
    for (int m = 0; m < 8; ++m) {
        const int bar = m * kWidth;
        denseMelodyMeasure(song, kMainMelodyLine, bar, m);
        // Quarters, a dash, a rest, a natural, a tempo mark, a note of no
        // time and a slur to another pitch.
        put(song, 2, bar + 1, static_cast<std::uint8_t>(2 + m % 7), 0x10);
        put(song, 2, bar + 6, kCodeDash);
        put(song, 2, bar + 8, kCodeNatural);
        put(song, 2, bar + 9, kCodeTempoMark, 0x05);
        put(song, 2, bar + 10, m % 3 == 0 ? kCodeRest : static_cast<std::uint8_t>(5 | kFlagTie));
        put(song, 2, bar + 12, 6, 0x09);
        put(song, 2, bar + 14, 4, 0x80 | 0x10);
        put(song, 3, bar + 1, kCodeRest);
    }
    cut(song, 2, 3 * kWidth);
    return song;
}

Song chordSong() {
    constexpr int kWidth = 12;
    Song song = measuresSong(8, kWidth, kTime34, 60);
    song.Tracks[4].shuxing = kKindMelody;
    for (int m = 0; m < 8; ++m) {
        const int bar = m * kWidth;
        const auto chord = static_cast<std::uint8_t>(96 + 32 * (m % 4));
        put(song, kChordLine, bar + 1, chord, static_cast<std::uint8_t>(2 + m % 9));
        // A new chord keeping the pattern in force, or the continue mark.
        put(song, kChordLine, bar + 5, m % 2 == 1 ? static_cast<std::uint8_t>(chord + 32) : 1);
        put(song, kChordLine, bar + 9, 1, m % 3 == 0 ? 5 : 0);
        put(song, kMainMelodyLine, bar + 1, static_cast<std::uint8_t>(2 + m % 7), 0x00);
        put(song, kMainMelodyLine, bar + 5, 3, 0x01);
        put(song, kMainMelodyLine, bar + 7, static_cast<std::uint8_t>(4 | kFlagTie), 0x01);
        put(song, kMainMelodyLine, bar + 9, 4, 0x00);
        put(song, 4, bar + 1, 7, 0x00);
        put(song, 4, bar + 5, kCodeDash);
        put(song, 4, bar + 9, static_cast<std::uint8_t>(7 | kFlagTie), 0x00);
    }
    return song;
}

Song drumSong() {
    constexpr int kWidth = 8;
    Song song = measuresSong(10, kWidth, kTime24, 200);
    song.Tracks[4].shuxing = kKindDrums;
    song.Tracks[5].shuxing = kKindDrums;
    for (int m = 0; m < 10; ++m) {
        const int bar = m * kWidth;
        put(song, kChordLine, bar + 1, 96, m == 0 ? 3 : 0);
        put(song, kMainMelodyLine, bar + 1, static_cast<std::uint8_t>(2 + m % 7), 0x01);
        put(song, kMainMelodyLine, bar + 2, kCodeRest, 0x01);
        put(song, kMainMelodyLine, bar + 5, 5, 0x00);
        put(song, 4, bar + 1, 1, static_cast<std::uint8_t>(2 + m % 30));
        put(song, 4, bar + 5, 1, m % 4 == 0 ? 7 : 0);
        put(song, 5, bar + 1, 1, m % 2 == 0 ? 12 : 0);
        put(song, 5, bar + 5, 1, 0);
    }
    cut(song, 5, 4 * kWidth + 5);
    return song;
}

// Kinds only a damaged file gives: both the melody and the chord player on
// line 0, the melody and the drum player on line 1, a chord line where no
// player serves it; notes of no time and a chain of dots.
Song oddKindsSong() {
    constexpr int kWidth = 16;
    Song song = measuresSong(6, kWidth, kTime44, 97);
    song.Tracks[kChordLine].shuxing = kKindMelody;
    song.Tracks[kMainMelodyLine].shuxing = kKindDrums;
    song.Tracks[6].shuxing = kKindChord;
    song.Tracks[8].shuxing = kKindMelody;
    for (int m = 0; m < 6; ++m) {
        const int bar = m * kWidth;
        put(song, kChordLine, bar + 1, 96, 2);
        put(song, kChordLine, bar + 6, 4, 0x01);
        put(song, kMainMelodyLine, bar + 1, 3, static_cast<std::uint8_t>(2 + m));
        put(song, kMainMelodyLine, bar + 10, 1, 0);
        put(song, 6, bar + 1, 96, 2);
        put(song, 8, bar + 1, 5, 0x0A);
        put(song, 8, bar + 2, 5, 0x08);
        put(song, 8, bar + 3, 6, 0x00);
        put(song, 8, bar + 4, kCodeDot, 0x00);
        put(song, 8, bar + 5, kCodeDot, 0x00);
        put(song, 8, bar + 6, kCodeDot, 0x00);
    }
    return song;
}

// Anything at all in the cells, of every kind of line: what the fast path
// must follow is the players, not what the editor would write.
Song randomSong(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    constexpr int kWidth = 16;
    const int measures = 6 + pick(6);
    Song song = measuresSong(measures, kWidth, static_cast<std::int16_t>(pick(3)),
                             static_cast<std::int16_t>(60 + pick(141)));
    const std::array<std::string_view, 5> kinds = {"", kKindMelody, kKindDrums, kKindLyrics,
                                                   kKindMelody};
    for (int line = 2; line < kLines; ++line) {
        song.Tracks[static_cast<std::size_t>(line)].shuxing =
            std::string(kinds[static_cast<std::size_t>(pick(5))]);
    }
    for (int line = 0; line < kLines; ++line) {
        const bool beats =
            line == kChordLine || song.Tracks[static_cast<std::size_t>(line)].shuxing == kKindDrums;
        for (int col = 1; col < measures * kWidth; ++col) {
            if (col % kWidth == 0 || pick(10) >= 4) {
                continue;
            }
            if (beats) {
                const bool chord = line == kChordLine && pick(2) == 0;
                const int note = chord ? pick(256) : 1;
                const int pattern = pick(3) == 0 ? pick(40) : 0;
                put(song, line, col, static_cast<std::uint8_t>(note),
                    static_cast<std::uint8_t>(pattern));
            } else {
                const int code = 1 + pick(18);
                const int flags = pick(4) << 5;
                const int time = pick(10);
                const int octave = pick(8) << 4;
                put(song, line, col, static_cast<std::uint8_t>(code | flags),
                    static_cast<std::uint8_t>(time | octave));
            }
        }
        if (pick(4) == 0) {
            cut(song, line, kWidth * (1 + pick(measures)));
        }
    }
    return song;
}

// One start of its own copy of the song.
struct Start {
    explicit Start(const Song& source, std::int16_t resume) : song(source) {
        playback.ResumeColumn = resume;
        startPlayers(ctx);
    }
    // The rest of the song as it sounds, a tick at a time.
    void playOn(int ticks) {
        for (int t = 1; t <= ticks && playback.IsPlaying != 0; ++t) {
            out.tick = t;
            PlayTick(ctx);
        }
    }

    Song song;
    PlaybackState playback;
    RecordingUiHost ui;
    CollectingOut out;
    PlayContext ctx{song, playback, out, ui};
};

void expectSamePlayers(const track& fast, const track& reference) {
    EXPECT_EQ(fast.CurrentPlayCOL, reference.CurrentPlayCOL);
    EXPECT_EQ(fast.TimeLeft, reference.TimeLeft);
    EXPECT_EQ(fast.TieNext, reference.TieNext);
    EXPECT_EQ(+fast.CurKey, +reference.CurKey);
    EXPECT_EQ(+fast.LastKey, +reference.LastKey);
    EXPECT_EQ(fast.Accidentals, reference.Accidentals);
    EXPECT_EQ(+fast.ChordCode, +reference.ChordCode);
    EXPECT_EQ(fast.PatternNo, reference.PatternNo);
    EXPECT_EQ(fast.VoiceWait, reference.VoiceWait);
    EXPECT_EQ(fast.VoiceStep, reference.VoiceStep);
    EXPECT_EQ(fast.VoiceOn, reference.VoiceOn);
    EXPECT_EQ(fast.VoiceNewKey, reference.VoiceNewKey);
    EXPECT_EQ(fast.VoiceKey, reference.VoiceKey);
    EXPECT_EQ(+fast.Chanel, +reference.Chanel);
    EXPECT_TRUE(fast == reference) << "another field of the line differs";
}

void expectSameStart(const Start& fast, const Start& reference) {
    for (std::size_t i = 0; i < fast.song.Tracks.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        expectSamePlayers(fast.song.Tracks[i], reference.song.Tracks[i]);
    }
    const PlaybackState& a = fast.playback;
    const PlaybackState& b = reference.playback;
    EXPECT_EQ(a.IsPlaying, b.IsPlaying);
    EXPECT_EQ(a.PlayColumn, b.PlayColumn);
    EXPECT_EQ(a.ResumeColumn, b.ResumeColumn);
    EXPECT_EQ(a.TempoTicks, b.TempoTicks);
    EXPECT_EQ(a.TrackPlayState, b.TrackPlayState);
    EXPECT_EQ(a.ExportMode, b.ExportMode);
    EXPECT_EQ(fast.out.messages, reference.out.messages);
    EXPECT_EQ(fast.out.opens, reference.out.opens);
    EXPECT_EQ(fast.out.closes, reference.out.closes);
    EXPECT_EQ(fast.ui.columnReachedPosts, reference.ui.columnReachedPosts);
    EXPECT_EQ(fast.ui.playbackStoppedPosts, reference.ui.playbackStoppedPosts);
    EXPECT_EQ(fast.ui.scrollValue, reference.ui.scrollValue);
    EXPECT_EQ(fast.ui.redraws, reference.ui.redraws);
}

struct SongCase {
    const char* name;
    std::function<Song()> make;
};

void PrintTo(const SongCase& c, std::ostream* os) {
    *os << c.name;
}

class FastForward : public ::testing::TestWithParam<SongCase> {};

// Every column of the song and some past its end, each as the column of the
// last pause, from a song that has been played through once before (players
// keep some of their state from one playback to the next).
TEST_P(FastForward, EndsAsTheTickByTickReplayAtEveryColumn) {
    Song song = GetParam().make();
    {
        Start earlier(song, 0);
        earlier.playOn(200000);
        song.Tracks = earlier.song.Tracks;
    }
    const int end = song.SongHeader.EndColumn;
    std::vector<int> columns;
    for (int col = 0; col <= end + 12; ++col) {
        columns.push_back(col);
    }
    columns.push_back(kLastColumn);
    columns.push_back(32767);
    for (const int col : columns) {
        SCOPED_TRACE("resume column " + std::to_string(col));
        Start fast(song, static_cast<std::int16_t>(col));
        Start reference(song, static_cast<std::int16_t>(col));
        fastForwardToResume(fast.ctx);
        fastForwardTickByTick(reference.ctx);
        expectSameStart(fast, reference);
        fast.playOn(3000);
        reference.playOn(3000);
        EXPECT_EQ(fast.out.messages, reference.out.messages) << "after the start";
        if (HasFailure()) {
            return;  // one column's differences are enough to read
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, FastForward,
                         ::testing::Values(SongCase{"MelodyTiesDotsTriplets", melodySong},
                                           SongCase{"ChordPatterns", chordSong},
                                           SongCase{"Drums", drumSong},
                                           SongCase{"OddKinds", oddKindsSong},
                                           SongCase{"Random1", [] { return randomSong(1); }},
                                           SongCase{"Random2", [] { return randomSong(2); }},
                                           SongCase{"Random3", [] { return randomSong(3); }}),
                         [](const ::testing::TestParamInfo<SongCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumora
