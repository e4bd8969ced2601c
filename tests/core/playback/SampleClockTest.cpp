/*
 * Tests playback driven by an output's sample clock. ClockSteps turns rendered audio frames into
 * 500 steps a second and calls the one started ClockSink as each step begins. LivePlayback, given
 * an output whose sampleClock() is non-null, plays the song on those steps. The tests check step
 * placement and stopping on ClockSteps alone. They compare a live run on a fast fake clock with
 * what the MIDI export writes while another thread edits and pauses, and they measure note spacing
 * in audio rendered to a WAV file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "DeviceTestSupport.h"
#include "PlaybackSupport.h"
#include "SongFixtures.h"
#include "WavOnsets.h"
#include "editing/EditContext.h"
#include "editing/NoteWriter.h"
#include "files/MidiExport.h"
#include "model/LineKinds.h"
#include "playback/FluidSynthOut.h"
#include "playback/LivePlayback.h"
#include "playback/NullOut.h"
#include "playback/PlaybackState.h"
#include "playback/RecordingOut.h"
#include "playback/SampleClock.h"
#include "playback/Transport.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Counts its calls, and onStep's return says whether to keep stepping. With lastStep 3, the third
// call returns false and the clock calls the sink no more; a negative lastStep never ends.
class CountingSink : public ClockSink {
  public:
    explicit CountingSink(int lastStep = -1) : lastStep_(lastStep) {}
    bool onStep() noexcept override {
        ++steps;
        return lastStep_ < 0 || steps < lastStep_;
    }
    int steps = 0;

  private:
    int lastStep_;
};

// Each rendering call is cut into pieces at step boundaries, and after a step runs, the offset of
// the next piece marks where that step began. Call sizes from 7 to 1000 frames check that
// boundaries land the same whether they fall inside one call or across calls.
TEST(ClockSteps, StepsFallOnTheirFramesAndSplitTheRendering) {
    struct Case {
        int rate;
        int framesPerCall;
    };
    for (const Case c : {Case{44100, 128}, Case{44100, 1000}, Case{96000, 256}, Case{48000, 7}}) {
        SCOPED_TRACE(c.rate);
        ClockSteps steps(c.rate);
        CountingSink sink;
        ASSERT_TRUE(steps.start(sink));
        std::int64_t rendered = 0;
        std::vector<std::int64_t> stepFrames;
        while (rendered < c.rate) {  // one second
            steps.renderInSteps(c.framesPerCall, [&](int offset, int count) {
                EXPECT_GT(count, 0);
                // sink.steps grows only when a step fires, so one frame is recorded per new step:
                // the start of the piece that follows it.
                if (stepFrames.size() < static_cast<std::size_t>(sink.steps)) {
                    stepFrames.push_back(rendered + offset);
                }
            });
            rendered += c.framesPerCall;
        }
        // Step n begins on frame n x rate / 500, the fraction carried: 500 steps a second.
        ASSERT_GE(stepFrames.size(), 500u);
        for (std::size_t n = 0; n < 500; ++n) {
            // Integer division keeps the fraction from drifting: at 44100 Hz a step is 88.2
            // frames, so step 1 starts on frame 88 and step 5 on frame 441.
            ASSERT_EQ(stepFrames[n], static_cast<std::int64_t>(n) * c.rate / 500) << n;
        }
    }
}

// Only one sink may run, and a second start fails until the first is done. Twenty frames would
// hold ten steps, but the sink ends after its third. After stop() no further steps reach the sink,
// so four frames give it exactly two.
TEST(ClockSteps, ASinkThatIsDoneOrStoppedIsCalledNoMore) {
    ClockSteps steps(1000);  // two frames a step
    CountingSink three(3);
    ASSERT_TRUE(steps.start(three));
    CountingSink other;
    EXPECT_FALSE(steps.start(other));  // one sink at a time
    steps.renderInSteps(20, [](int, int) {});
    EXPECT_EQ(three.steps, 3);

    ASSERT_TRUE(steps.start(other));
    steps.renderInSteps(4, [](int, int) {});
    steps.stop();
    steps.renderInSteps(20, [](int, int) {});
    EXPECT_EQ(other.steps, 2);
}

// An output whose clock runs many times faster than real time on a thread of
// its own; what the steps send is recorded.
class FastClockOut : public MidiOut, public SampleClock {
  public:
    // The render thread uses steps_ and quit_, which are constructed before this body runs. 88
    // frames with a 20 microsecond pause make the clock race far ahead of real time.
    FastClockOut() {
        thread_ = std::thread([this] {
            while (!quit_.load()) {
                steps_.renderInSteps(88, [](int, int) {});  // a step's worth at 44.1 kHz
                std::this_thread::sleep_for(20us);
            }
        });
    }
    ~FastClockOut() override {
        // quit_ is set and the thread joined before the members it uses are destroyed.
        quit_.store(true);
        thread_.join();
    }
    void open() override { recording.open(); }
    void close() override { recording.close(); }
    void send(std::uint32_t message) override { recording.send(message); }
    // Returning this lets a player find the clock and attach its sink through startSteps; every
    // message sent lands in recording.
    SampleClock* sampleClock() override { return this; }
    bool startSteps(ClockSink& sink) override { return steps_.start(sink); }
    void stopSteps() override { steps_.stop(); }

    RecordingOut recording;

  private:
    ClockSteps steps_{44100};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

using test::evenNotes;
using StopWaiter = test::QueueingUi;

std::vector<std::uint32_t> noteMessages(const std::vector<TimedMessage>& messages) {
    std::vector<std::uint32_t> notes;
    for (const TimedMessage& m : messages) {
        // Status bytes 0x80 to 0x9F (note off and note on, any channel) pass this mask, while
        // program changes and controllers are dropped.
        if ((m.message & 0xE0) == 0x80) {  // note on or off
            notes.push_back(m.message);
        }
    }
    return notes;
}

TEST(ClockPlayback, PlaysWhatTheExportWritesWhileTheSongIsEditedPausedAndResumed) {
    Song song = evenNotes(20, 2, 240, false);
    std::vector<std::uint32_t> expected;
    {
        Song copy = song;
        PlaybackState state;
        NullOut device;
        RecordingUiHost quiet;
        // The expected notes come from exporting a copy with its own state and a null output, so
        // the export cannot touch the song or the state played live.
        expected = noteMessages(exportedMessages(ExportMidi(copy, state, device, quiet), 240));
    }
    const std::int16_t volume = song.Tracks[kMainMelodyLine].Volume;
    PlaybackState playback;
    StopWaiter ui;
    FastClockOut out;
    LivePlayback player(song, playback, out, ui);

    // Another thread pauses, resumes, moves the tempo and holds the song a while.
    player.PlaySong();
    EXPECT_TRUE(player.onSampleClock());
    // This thread changes the volume inside withSong, which holds the song while clock steps wait.
    // It then moves the tempo, and every fourth round it pauses and resumes. This phase only
    // requires that playing survives all this and stops.
    std::thread other([&] {
        for (int round = 0; round < 20 && player.isPlaying(); ++round) {
            player.withSong([&] {
                song.Tracks[kMainMelodyLine].Volume = static_cast<std::int16_t>(60 + round);
                std::this_thread::sleep_for(1ms);  // the steps meanwhile are owed
            });
            player.setTempo(static_cast<std::int16_t>(200 + 10 * (round % 5)));
            if (round % 4 == 3) {
                player.PauseSong();
                player.PlaySong();
            }
        }
    });
    other.join();
    player.StopSong();
    EXPECT_FALSE(player.isPlaying());

    // Uninterrupted from the start, the clock's run sends exactly what the export writes.
    song.Tracks[kMainMelodyLine].Volume = volume;
    playback.ResumeColumn = 0;
    player.setTempo(240);
    out.recording.takeEvents();
    ui.forgetStops();
    player.PlaySong();
    ASSERT_TRUE(ui.waitForStop(20s));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_GT(ui.columns.load(), 0);
    EXPECT_EQ(noteMessages(out.recording.events()), expected);
}

// The first General MIDI SoundFont installed, or empty.
std::string installedSoundFont() {
    for (const std::string& path : FluidSynthConfig::fromEnvironment().soundFonts) {
        if (std::filesystem::is_regular_file(path)) {
            return path;
        }
    }
    return {};
}

TEST(ClockPlayback, EvenNotesThroughTheFileDriverStartOnTheirExactFrames) {
    const std::string soundFont = installedSoundFont();
    if (soundFont.empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    test::TempFolder folder;
    const std::string wav = folder.file("played.wav");
    Song song = evenNotes(2, 0, 125, true);            // eight quarters, 240 ticks each
    song.Tracks[kMainMelodyLine].yueqi_bianhao = 115;  // a wood block: short and sharp
    {
        // The output renders to played.wav inside this block, so it is destroyed before the file
        // is read back.
        FluidSynthOut out(FluidSynthConfig{{soundFont}, "file", wav});
        PlaybackState playback;
        StopWaiter ui;
        LivePlayback player(song, playback, out, ui);
        player.PlaySong();
        ASSERT_TRUE(player.onSampleClock()) << out.problem();
        ASSERT_TRUE(ui.waitForStop(30s));
        std::this_thread::sleep_for(300ms);  // the last note rings out into the file
    }
    const std::optional<test::WavSound> sound = test::readWav(wav);
    ASSERT_TRUE(sound.has_value());
    // A step must be a whole number of frames for the spacing to be exact. At 48000 Hz a step is
    // 96 frames, so a quarter of 240 steps is 23040 frames; 44100 Hz would fail this check.
    ASSERT_EQ(sound->rate % 500, 0);
    const std::int64_t quarter = 240 * sound->rate / 500;
    // A sound counts when it rises above 5% of the loudest sample after a quarter of a beat at or
    // below that level, so a note's tail is not taken for a new note. Neighbouring onsets may
    // differ from a quarter by at most two frames.
    const std::vector<std::int64_t> found = test::onsets(sound->left, 0.05, quarter / 4);
    ASSERT_EQ(found.size(), 8u);
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_NEAR(found[i] - found[i - 1], quarter, 2)
            << "between notes " << i << " and " << i + 1;
    }
}

}  // namespace
}  // namespace lumora
