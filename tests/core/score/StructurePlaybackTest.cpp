/*
 * Plays songs with structure marks through the playback engine and the MIDI export and checks
 * which melody degrees sound, when, and where a pause or a skip resumes in the play order. songOf
 * builds a 2/4 song in which measure m holds degree m + 1 as a half note, so the degrees heard
 * tell which measures were played. struck reads the collected note-on messages of one channel and
 * maps their keys back to degrees. The tests cover repeats with endings, resuming in the right
 * pass, finding a column within the pass being played, a pickup measure kept in step with the
 * chord line, and dal segno al coda.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayFixture.h"
#include "editing/MarkCommands.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "playback/NullOut.h"
#include "playback/PlayPlan.h"
#include "score/SongReading.h"

namespace lumora::test {
namespace {

class StructurePlayback : public PlayFixture {
  protected:
    EditContext edit{song, playback, ui};

    // A 2/4 song whose measure m holds degree m + 1 as a half note.
    void songOf(int measures) {
        RecordingUiHost quiet;
        // A separate quiet host keeps the new-song messages out of the fixture's UI record.
        NewSong(song, NewSongChoice{.title = "t", .JiePai = kTime24, .Diao = 3}, quiet);
        for (int m = 0; m < measures; ++m) {
            ASSERT_TRUE(extendScore(edit));
        }
        for (int m = 0; m < measures; ++m) {
            write(kMainMelodyLine, readSong(song).measures[static_cast<std::size_t>(m)].openBar + 1,
                  static_cast<std::uint8_t>(2 + m));
            // A dash two columns after the note holds it over the whole 2/4 measure.
            write(kMainMelodyLine, readSong(song).measures[static_cast<std::size_t>(m)].openBar + 3,
                  kCodeDash);
        }
    }

    // The degrees the main melody strikes, in order, with the tick of each.
    std::vector<std::pair<int, int>> struck() const {
        std::vector<std::pair<int, int>> out;
        for (const CollectingOut::Message& m : this->out.notes()) {
            // Status 0x91 is a note-on on the second MIDI channel; only those are taken as melody
            // notes.
            if ((m.value & 0xFF) == 0x91) {
                const int key = static_cast<int>((m.value >> 8) & 0x7F);
                // Keys 60, 62 and 64 map to degrees 1, 2 and 3; every other key counts as 4.
                out.emplace_back(m.tick, key == 60 ? 1 : key == 62 ? 2 : key == 64 ? 3 : 4);
            }
        }
        return out;
    }
    static std::vector<int> degrees(const std::vector<std::pair<int, int>>& notes) {
        std::vector<int> d;
        for (const auto& n : notes) {
            d.push_back(n.second);
        }
        return d;
    }
};

TEST_F(StructurePlayback, PlaybackAndTheMidiExportFollowTheRepeatAndTheEndings) {
    songOf(4);
    toggleMark(edit, 0, 0, MarkEntry::RepeatStart);
    toggleMark(edit, 1, 1, MarkEntry::Ending1);
    toggleMark(edit, 1, 1, MarkEntry::RepeatEnd);
    toggleMark(edit, 2, 2, MarkEntry::Ending2);
    // Measure 1 carries the first ending and the repeat end, measure 2 the second ending, so the
    // song plays 1 2 1 3 4.
    playThrough();
    const auto notes = struck();
    EXPECT_EQ(degrees(notes), (std::vector<int>{1, 2, 1, 3, 4}));
    // Each half note lasts as long on every pass: 192 units at 38 hundredths a tick.
    for (std::size_t i = 1; i < notes.size(); ++i) {
        // 192 units at 0.38 units a tick is about 505.3 ticks between note starts, on every pass
        // alike.
        EXPECT_NEAR(notes[i].first - notes[i - 1].first, 19200.0 / 38, 1.0);
    }

    NullOut silent;
    PlaybackState exportState;
    RecordingUiHost quiet;
    const MidiExportBuffer buffer = ExportMidi(song, exportState, silent, quiet);
    std::vector<int> exported;
    for (const TimedMessage& m : exportedMessages(buffer, song.SongHeader.Tempo)) {
        if ((m.message & 0xFF) == 0x91) {
            // Subtracting 59 turns key 60 into 1, 62 into 3, 64 into 5 and 65 into 6.
            exported.push_back(static_cast<int>((m.message >> 8) & 0x7F) - 59);
        }
    }
    EXPECT_EQ(exported, (std::vector<int>{1, 3, 1, 5, 6}));  // keys 60 62 60 64 65
}

TEST_F(StructurePlayback, ResumeGoesOnInThePassWhereItPaused) {
    songOf(3);
    toggleMark(edit, 0, 1, MarkEntry::RepeatEnd);  // 1 2 1 2 3
    playThrough();
    const auto whole = struck();
    ASSERT_EQ(degrees(whole), (std::vector<int>{1, 2, 1, 2, 3}));

    // Pause just after the second pass's first note has begun.
    out.messages.clear();
    out.tick = 0;
    beginPlayback(ctx);
    int ticks = 0;
    // whole[2] is the first note of the second pass; stopping ten ticks after it leaves playback
    // inside that pass.
    while (playback.IsPlaying != 0 && ticks < whole[2].first + 10) {
        out.tick = ++ticks;
        PlayTick(ctx);
    }
    pausePlayback(ctx);
    // The pause records play-order position 2, the second pass through measure 0, not measure 0's
    // first position.
    EXPECT_EQ(playback.ResumeOrderPos, 2);
    out.messages.clear();
    playThrough();
    // Sound resumes at the paused note of pass two, not of pass one.
    EXPECT_EQ(degrees(struck()), (std::vector<int>{1, 2, 3}));
}

TEST_F(StructurePlayback, TheToolbarsSkipLooksForItsColumnInThePassBeingPlayed) {
    songOf(3);
    toggleMark(edit, 0, 1, MarkEntry::RepeatEnd);  // 1 2 1 2 3
    const PlayPlan plan = makePlayPlan(song);
    const SongReading r = readSong(song);
    const int inSecond = r.measures[1].openBar + 1;
    // The order is m0 m1 m0 m1 m2; from position 0 the next visit of measure 1 is position 1.
    EXPECT_EQ(plan.positionFrom(0, inSecond), 1);
    EXPECT_EQ(plan.positionFrom(2, inSecond), 3);
    // No position from 4 onward holds measure 1, so the search gives its first position, 1.
    EXPECT_EQ(plan.positionFrom(4, inSecond), 1);  // none later: the first pass
    // Measure 2 is played once, at position 4.
    EXPECT_EQ(plan.firstPositionOf(r.measures[2].openBar + 1), 4);
}

TEST_F(StructurePlayback, APickupPlaysAsWrittenWithTheChordLineInStep) {
    RecordingUiHost quiet;
    NewSong(song, NewSongChoice{.title = "t", .JiePai = kTime24, .Diao = 3}, quiet);
    ASSERT_TRUE(setPickup(edit, 96));
    ASSERT_TRUE(extendScore(edit));
    // Column 1 is just after the opening bar; a quarter fills the whole 96-unit pickup.
    write(kMainMelodyLine, 1, 2);  // degree 1, a quarter: the whole pickup
    write(kMainMelodyLine, readSong(song).measures[1].openBar + 1, 3, 1);  // an eighth of 2
    // A chord on the next measure's first beat starts with the melody's 2.
    song.ScoreGrid.setCell(readSong(song).measures[1].openBar + 1, kChordLine, Cell{96, 2});
    playThrough();
    const auto notes = struck();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(degrees(notes)[0], 1);
    // The pickup sounds at once, at the first tick, rather than after a full measure's wait.
    EXPECT_EQ(notes[0].first, 1);
    const int beat = notes[1].first - notes[0].first;
    // The next note follows one quarter later: 96 units at 0.38 units a tick is about 252.6 ticks.
    EXPECT_NEAR(beat, 9600.0 / 38, 1.0);
    int chordAt = -1;
    for (const CollectingOut::Message& m : out.notes()) {
        // The chord line plays on channel 0, so its first note-on gives the tick the chord starts
        // at.
        if ((m.value & 0xF0) == 0x90 && (m.value & 0x0F) == 0 && chordAt < 0) {
            chordAt = m.tick;
        }
    }
    // The chord must start with the melody's 2, within one tick.
    EXPECT_NEAR(chordAt, notes[1].first, 1);
}

TEST_F(StructurePlayback, DalSegnoAlCodaEndsAfterTheCoda) {
    songOf(4);
    toggleMark(edit, 1, 1, MarkEntry::Segno);
    toggleMark(edit, 1, 1, MarkEntry::ToCoda);
    toggleMark(edit, 2, 2, MarkEntry::DalSegnoAlCoda);
    toggleMark(edit, 3, 3, MarkEntry::Coda);
    playThrough();
    // Segno and ToCoda sit on measure 1, so after the jump from measure 2 only measure 1 is
    // replayed before the coda at measure 3.
    EXPECT_EQ(degrees(struck()), (std::vector<int>{1, 2, 3, 2, 4}));
    // Playback stops by itself after the coda measure instead of going round again.
    EXPECT_EQ(playback.IsPlaying, 0);
}

}  // namespace
}  // namespace lumora::test
