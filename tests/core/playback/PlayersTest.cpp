#include <gtest/gtest.h>

#include <map>

#include "PlayFixture.h"
#include "editing/LineProperties.h"
#include "model/LineKinds.h"

namespace lumora {
namespace {

using Players = test::PlayFixture;
using Msg = test::CollectingOut::Message;
using test::noteOff;
using test::noteOn;

constexpr int kMelody = 1;

std::vector<std::uint32_t> values(const std::vector<Msg>& messages) {
    std::vector<std::uint32_t> v;
    for (const Msg& m : messages) {
        v.push_back(m.value);
    }
    return v;
}

TEST_F(Players, MelodyStrikesEachNoteAsItBegins) {
    song.SongHeader.TimeSignature = kTime34;
    write(kMelody, 1, 2);  // 1 . 0 0 0
    write(kMelody, 3, 3);
    write(kMelody, 5, 4);
    song.SongHeader.Tempo = 100;
    playThrough();
    const auto notes = out.notes();
    EXPECT_EQ(values(notes),
              (std::vector<std::uint32_t>{noteOn(1, 60), noteOff(1, 60), noteOn(1, 62),
                                          noteOff(1, 62), noteOn(1, 64), noteOff(1, 64)}));
    // One note every 300 ticks at tempo 100 (600 ms); the last ends at the closing bar.
    EXPECT_EQ(notes[0].tick, 1);
    EXPECT_EQ(notes[2].tick, 301);
    EXPECT_EQ(notes[4].tick, 601);
    EXPECT_EQ(notes[5].tick, 901);
}

TEST_F(Players, TheKeyShiftsTheMelody) {
    song.SongHeader.TimeSignature = kTime34;
    write(kMelody, 1, 2);
    write(kMelody, 3, 3);
    write(kMelody, 5, 4);
    song.SongHeader.Diao = 7;  // G sounds five semitones down
    playThrough();
    EXPECT_EQ(values(out.notes()),
              (std::vector<std::uint32_t>{noteOn(1, 55), noteOff(1, 55), noteOn(1, 57),
                                          noteOff(1, 57), noteOn(1, 59), noteOff(1, 59)}));
}

TEST_F(Players, AccidentalsLastUntilTheBar) {
    write(kMelody, 1, 5);  // 4
    write(kMelody, 1, kCodeSharp);
    write(kMelody, 5, 5);   // 4 again in the same measure
    write(kMelody, 20, 5);  // next measure
    playThrough();
    std::vector<int> keys;
    for (const Msg& m : out.notes()) {
        if ((m.value & 0xF0) == 0x90) {
            keys.push_back(static_cast<int>((m.value >> 8) & 0xFF));
        }
    }
    EXPECT_EQ(keys, (std::vector<int>{66, 66, 65}));
}

TEST_F(Players, TiesCarryTheSoundingNote) {
    write(kMelody, 1, 4);
    write(kMelody, 3, 4);
    song.ScoreGrid.note(1, kMelody) |= kFlagTie;
    write(kMelody, 5, 6);
    write(kMelody, 7, 5);
    song.ScoreGrid.note(5, kMelody) |= kFlagTie;  // slurred to another pitch: both struck
    playThrough();
    EXPECT_EQ(values(out.notes()),
              (std::vector<std::uint32_t>{noteOn(1, 64), noteOff(1, 64), noteOn(1, 67),
                                          noteOff(1, 67), noteOn(1, 65), noteOff(1, 65)}));
    EXPECT_EQ(out.notes()[1].tick, 1 + 2 * 253);  // tempo 120: 38 per tick
}

TEST_F(Players, DashesRestsAndMarksSendNothingOfTheirOwn) {
    write(kMelody, 1, 2);
    write(kMelody, 3, kCodeDash);
    write(kMelody, 5, 3);
    write(kMelody, 5, kCodeTempoMark);
    const Song before = song;
    playThrough();
    const auto notes = out.notes();
    ASSERT_EQ(values(notes), (std::vector<std::uint32_t>{noteOn(1, 60), noteOff(1, 60),
                                                         noteOn(1, 62), noteOff(1, 62)}));
    EXPECT_GE(notes[1].tick, 1 + 2 * 252);          // the dash keeps the first note for two beats
    EXPECT_EQ(notes[3].tick, notes[2].tick + 252);  // the rest after it switches it off
}

TEST_F(Players, ChordPatternRunsOverContinueMarksAndRestartsAtBars) {
    write(kMelody, 1, 1);
    write(kMelody, 12, 1);  // a second measure
    song.ScoreGrid.setCell(1, 0, Cell{96, 2});
    song.SongHeader.Tempo = 100;
    playThrough();
    std::vector<Msg> ons;
    for (const Msg& m : out.notes()) {
        if ((m.value & 0xF0) == 0x90) {
            ons.push_back(m);
        }
    }
    ASSERT_GE(ons.size(), 4u);
    // Group 1 sounds slot 5 (60, an octave down: 48) at once; group 0 starts with a silent step.
    EXPECT_EQ(ons[0], (Msg{1, noteOn(0, 48)}));
    // Eighths of group 0 every 150 ticks: slot 3 (67 -> 55), slot 2 (72 -> 60)...
    EXPECT_EQ(ons[1], (Msg{151, noteOn(0, 55)}));
    EXPECT_EQ(ons[2], (Msg{301, noteOn(0, 60)}));
    // The bar after four beats restarts the groups: slot 5 again at tick 1201.
    bool restarted = false;
    for (const Msg& m : ons) {
        restarted = restarted || (m.tick == 1201 && m.value == noteOn(0, 48));
    }
    EXPECT_TRUE(restarted);
}

TEST_F(Players, PatternNumbersBeyondTheTablesStopTheGroups) {
    EditContext edit{song, playback, ui};
    write(kMelody, 1, 1);
    song.ScoreGrid.setCell(1, 0, Cell{96, 99});  // only a damaged file holds these
    ASSERT_TRUE(setLineKind(edit, 4, kKindDrums));
    song.ScoreGrid.attr(1, 4) = 200;
    playThrough();
    for (const Msg& m : out.notes()) {
        EXPECT_NE(m.value & 0xF0, 0x90u) << std::hex << m.value;
    }
}

TEST_F(Players, DrumLinesPlayOnChannelNine) {
    EditContext edit{song, playback, ui};
    write(kMelody, 1, 1);
    ASSERT_TRUE(setLineKind(edit, 4, kKindDrums));
    song.ScoreGrid.attr(1, 4) = 2;  // "快速1"
    playThrough();
    EXPECT_EQ(song.Tracks[4].Chanel, 9);
    std::vector<Msg> drums;
    for (const Msg& m : out.notes()) {
        if ((m.value & 0x0F) == 9 && (m.value & 0xF0) == 0x90) {
            drums.push_back(m);
        }
    }
    ASSERT_GE(drums.size(), 2u);
    EXPECT_EQ(drums[0].value, noteOn(9, 36));
    EXPECT_EQ(drums[1].value, noteOn(9, 69));
}

// The song ends at its closing bar: every note still sounding (melody, chord
// pattern, drums) stops there, and no pattern strikes its first step again on it.
TEST_F(Players, EverySoundingNoteEndsAtTheClosingBarAndNothingStrikesThere) {
    EditContext edit{song, playback, ui};
    write(kMelody, 1, 2);
    write(kMelody, 12, 6);  // a second measure, opening with 5
    write(kMelody, 16, 7);  // and 6 on its last beat, sounding up to the closing bar
    song.ScoreGrid.setCell(1, 0, Cell{96, 2});
    ASSERT_TRUE(setLineKind(edit, 4, kKindDrums));
    song.ScoreGrid.attr(1, 4) = 2;
    song.SongHeader.Tempo = 100;
    playThrough();
    constexpr long kClosingBar = 1 + 2 * 1200;  // two 4/4 measures at 300 ticks a beat

    std::map<std::uint32_t, int> sounding;  // channel and key -> notes on
    bool melodyEnded = false;
    for (const Msg& m : out.notes()) {
        const std::uint32_t note = m.value & 0xFF0F;
        if ((m.value & 0xF0) == 0x90) {
            EXPECT_LT(m.tick, kClosingBar) << std::hex << m.value;
            ++sounding[note];
        } else {
            EXPECT_LE(m.tick, kClosingBar) << std::hex << m.value;
            sounding[note] = 0;
            melodyEnded = melodyEnded || (m.value == noteOff(1, 69) && m.tick == kClosingBar);
        }
    }
    for (const auto& [note, count] : sounding) {
        EXPECT_EQ(count, 0) << "still sounding: " << std::hex << note;
    }
    EXPECT_TRUE(melodyEnded);
    EXPECT_GT(sounding.size(), 4u);  // the chord and drum patterns did sound
}

TEST_F(Players, ASongWithoutNotesStopsOnTheSecondTick) {
    EXPECT_EQ(playThrough(), 2);
    EXPECT_EQ(playback.IsPlaying, 0);
    EXPECT_EQ(out.opens, 1);
    EXPECT_GE(out.closes, 1);
    EXPECT_EQ(ui.playbackStoppedPosts, 1);
    // Each sounding line got its program change first.
    EXPECT_EQ(values(out.messages), (std::vector<std::uint32_t>{0xC0, 0xC1}));
}

TEST_F(Players, PausedSongsResumeSilentlyAtTheRememberedColumn) {
    write(kMelody, 1, 2);
    write(kMelody, 3, 3);
    write(kMelody, 5, 4);
    write(kMelody, 7, kCodeSharp);
    write(kMelody, 8, 5);
    playThrough();
    const auto whole = out.notes();

    out.messages.clear();
    playback.ResumeColumn = 5;
    playThrough();
    const auto resumed = out.notes();
    // Only the events from column 5 on sound, with the sharp still in force.
    ASSERT_EQ(values(resumed),
              (std::vector<std::uint32_t>{noteOff(1, 62), noteOn(1, 64), noteOff(1, 64),
                                          noteOn(1, 66), noteOff(1, 66)}));
    EXPECT_EQ(values(whole).back(), noteOff(1, 66));
}

TEST(Tempo, TicksFollowTheTempo) {
    EXPECT_EQ(tempoTicksFor(100), 32);
    EXPECT_EQ(tempoTicksFor(120), 38);
    EXPECT_EQ(tempoTicksFor(60), 19);
    EXPECT_EQ(tempoTicksFor(200), 64);
    EXPECT_EQ(tempoTicksFor(0), 1);
}

}  // namespace
}  // namespace lumora
