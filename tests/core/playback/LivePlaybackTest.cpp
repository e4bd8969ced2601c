/*
 * Runs LivePlayback in real time against a RecordingOut and a QueueingUi, on songs written through
 * the edit layer. The fixture owns the song, the playback state, the UI host and the output, and
 * each test builds a player over them. The player's thread records timed MIDI messages and posts
 * column and stop events. The tests check that playback ends by itself, that pausing remembers its
 * place, that edits from another thread are taken while playing, and that releasedDuring lets
 * other threads in while a command holds the song.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "PlaybackSupport.h"
#include "SongFixtures.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "model/LineKinds.h"
#include "playback/LivePlayback.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

using test::QueueingUi;

class Live : public ::testing::Test {
  protected:
    Live() : song(test::startUpSong()) {}

    // Writes each degree at columns 1, 2, 3 and on, with time code 2, on the main melody line.
    void writeMelody(std::initializer_list<std::uint8_t> degrees) {
        EditContext edit{song, playback, ui};
        int col = 1;
        for (std::uint8_t d : degrees) {
            song.Tracks[kMainMelodyLine].writeYin(edit, static_cast<std::int16_t>(col), d, 2);
            col += 1;
        }
    }

    std::vector<TimedMessage> noteOns() const {
        std::vector<TimedMessage> ons;
        for (const TimedMessage& m : out.events()) {
            // Keeps note-ons on any channel; the recording also holds note-offs and program
            // changes.
            if ((m.message & 0xF0) == 0x90) {
                ons.push_back(m);
            }
        }
        return ons;
    }

    Song song;
    PlaybackState playback;
    QueueingUi ui;
    RecordingOut out;
};

TEST_F(Live, PlaysToTheEndAndStopsByItself) {
    writeMelody({2, 3, 4, 5});  // four sixteenths
    // At 200 beats a minute the four sixteenths take 300 ms, well inside the 10 s wait.
    song.SongHeader.Tempo = 200;
    LivePlayback player(song, playback, out, ui);
    player.PlaySong();
    EXPECT_TRUE(ui.waitForStop(10s));
    EXPECT_FALSE(player.isPlaying());
    const auto ons = noteOns();
    ASSERT_EQ(ons.size(), 4u);
    for (std::size_t i = 1; i < ons.size(); ++i) {
        // The timestamps must rise strictly, so each sixteenth starts after the one before.
        EXPECT_GT(ons[i].micros, ons[i - 1].micros);
    }
    // Ending by itself must also close the output.
    EXPECT_FALSE(out.isOpen());
    EXPECT_GT(ui.columns.load(), 0);
}

TEST_F(Live, PauseRemembersTheColumnAndStopKeepsIt) {
    writeMelody({2, 3, 4, 5, 6, 7, 8, 2});
    song.SongHeader.Tempo = 60;
    LivePlayback player(song, playback, out, ui);
    player.PlaySong();
    // At 60 a sixteenth lasts 250 ms, so the pause falls after the first note.
    std::this_thread::sleep_for(400ms);
    player.PauseSong();
    EXPECT_FALSE(player.isPlaying());
    const std::int16_t remembered = playback.ResumeColumn;
    // A positive column shows that the pause stored where it stopped.
    EXPECT_GT(remembered, 0);
    player.StopSong();
    EXPECT_EQ(playback.ResumeColumn, remembered);
    // Clears the recording so that only the second run's notes are checked.
    out.takeEvents();
    player.PlaySong();  // from the top, silently up to the remembered column
    std::this_thread::sleep_for(100ms);
    player.StopSong();
    for (const TimedMessage& m : noteOns()) {
        // The key is bits 8 to 15 of the packed message. Key 60 is the first note, which the
        // second run must pass over without sounding.
        EXPECT_NE((m.message >> 8) & 0xFF, 60u) << "the first note sounded again";
    }
}

TEST_F(Live, EditsTempoAndKindsWhilePlaying) {
    // Play while writing notes, changing kinds and the tempo from this thread.
    const char* env = std::getenv("LUMORA_STRESS_SECONDS");
    // Runs twenty seconds unless LUMORA_STRESS_SECONDS gives another count.
    const auto duration = std::chrono::seconds(env != nullptr ? std::atoi(env) : 20);
    writeMelody({2, 3, 4, 5, 6, 7, 8, 2});
    LivePlayback player(song, playback, out, ui);
    // A fixed seed repeats the same edits on every run.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto end = std::chrono::steady_clock::now() + duration;
    int edits = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (!player.isPlaying()) {
            player.PlaySong();
        }
        // Of ten outcomes, one changes the tempo, one changes a line's kind, one pauses (only one
        // time in ten) and seven write notes.
        switch (pick(0, 9)) {
            case 0:
                player.setTempo(static_cast<std::int16_t>(pick(60, 200)));
                break;
            case 1:
                // withSong runs the edit while the player cannot read the song.
                player.withSong([&] {
                    EditContext edit{song, playback, ui};
                    const char* kinds[] = {"旋律", "打击乐器", "歌词"};
                    setLineKind(edit, pick(2, 20), kinds[pick(0, 2)]);
                });
                break;
            case 2:
                if (pick(0, 9) == 0) {
                    player.PauseSong();
                }
                break;
            default:
                player.withSong([&] {
                    EditContext edit{song, playback, ui};
                    // One write in four goes to a random line from 2 to 20 and the rest to the
                    // main melody. Columns reach up to five past the end, so the score keeps
                    // growing.
                    const int line = pick(0, 3) == 0 ? pick(2, 20) : kMainMelodyLine;
                    song.Tracks[static_cast<std::size_t>(line)].writeYin(
                        edit, static_cast<std::int16_t>(pick(1, song.SongHeader.EndColumn + 5)),
                        static_cast<std::uint8_t>(pick(1, 8)),
                        static_cast<std::uint8_t>(pick(0, 2)));
                    // Once the score passes 400 columns, the remembered pause column is cleared.
                    if (song.SongHeader.EndColumn > 400) {
                        playback.ResumeColumn = 0;
                    }
                });
        }
        ++edits;
        std::this_thread::sleep_for(1ms);
    }
    player.StopSong();
    EXPECT_FALSE(player.isPlaying());
    // With 1 ms sleeps, the loop must manage well over a hundred edits in the run.
    EXPECT_GT(edits, 100);
    EXPECT_FALSE(out.events().empty());
}

TEST_F(Live, ReleasedDuringLetsOthersTakeTheSongAndTakesItBack) {
    LivePlayback player(song, playback, out, ui);
    auto otherThreadGetsIn = [&] {
        // The tests expect isPlaying to wait for the lock that withSong holds, so this returns
        // only while the song is free.
        auto other = std::async(std::launch::async, [&] { return player.isPlaying(); });
        return other.wait_for(2s) == std::future_status::ready;
    };
    bool duringDialog = false;
    bool afterDialog = true;
    std::future<bool> late;
    player.withSong([&] {
        // releasedDuring drops the lock for the step, so the other thread gets in within 2 s.
        duringDialog = player.releasedDuring(otherThreadGetsIn);
        // Back under the lock: another thread waits until the command ends.
        late = std::async(std::launch::async, [&] { return player.isPlaying(); });
        // The lock is held again, so the new call stays blocked through these 100 ms and only
        // finishes once withSong returns.
        afterDialog = late.wait_for(100ms) == std::future_status::ready;
    });
    EXPECT_TRUE(duringDialog);
    EXPECT_FALSE(afterDialog);
    EXPECT_FALSE(late.get());
    // Outside withSong the step simply runs.
    EXPECT_TRUE(player.releasedDuring(otherThreadGetsIn));
}

}  // namespace
}  // namespace lumora
