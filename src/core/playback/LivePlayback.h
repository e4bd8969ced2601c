#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "model/UiHost.h"
#include "playback/PeriodicTimer.h"
#include "playback/PlayContext.h"
#include "playback/SampleClock.h"

namespace lumora {

// Playback of one open song in real time: the song, its playback state, the
// device and what keeps time, and the mutex that the tick and every command
// that changes the song hold.
//
// Time is kept by the device's sample clock when it has one (the embedded
// synthesiser behind an audio driver): the tick runs on the audio thread
// before each 2 ms of sound is rendered, so every note starts on its exact
// sample. There the tick never waits: when a command holds the song, the step
// is owed and run on the next one, and musical time neither skips nor drifts.
// Other devices take the 2 ms PeriodicTimer. Either way the tick never waits
// for the screen: what it has to tell (a column reached, the end of the song)
// goes out through UiHost's queued calls; from the audio thread, which must
// not allocate, it is left in flags that a 10 ms notice timer hands on.
class LivePlayback : private ClockSink {
  public:
    LivePlayback(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui);
    ~LivePlayback() override;
    LivePlayback(const LivePlayback&) = delete;
    LivePlayback& operator=(const LivePlayback&) = delete;

    // Starts from the beginning, silently up to the column of the last pause.
    void PlaySong();
    // Stops and remembers the column reached for the next start.
    void PauseSong();
    // Stops; the remembered column stays.
    void StopSong();
    // While playing: the sounding notes stop and playback goes on from column,
    // reached silently as a start after a pause reaches its column. The column
    // of the last pause stays. False when nothing plays.
    bool skipTo(std::int16_t column);
    // The tempo slider: the running playback changes speed at once.
    void setTempo(std::int16_t tempo);

    bool isPlaying() const;
    // Whether the running playback keeps time with the device's sample clock.
    bool onSampleClock() const;

    // Runs a command that reads or changes the song while no tick runs.
    // Called from one thread only (the GUI's).
    template <typename Command>
    decltype(auto) withSong(Command&& command) {
        std::unique_lock lock(mutex_);
        HeldLock held(held_, lock);
        return command();
    }

    // Inside withSong: lets the ticks run while the step waits for the user (a
    // modal dialog), and takes the lock back afterwards. The step must leave
    // the song alone; elsewhere it simply runs.
    template <typename Step>
    decltype(auto) releasedDuring(Step&& step) {
        if (held_ == nullptr) {
            return step();
        }
        ReleasedLock released(held_);
        return step();
    }

  private:
    // Remembers the lock of the running withSong for releasedDuring.
    struct HeldLock {
        HeldLock(std::unique_lock<std::mutex>*& slot, std::unique_lock<std::mutex>& lock)
            : slot_(slot), previous_(std::exchange(slot, &lock)) {}
        ~HeldLock() { slot_ = previous_; }
        HeldLock(const HeldLock&) = delete;
        HeldLock& operator=(const HeldLock&) = delete;
        std::unique_lock<std::mutex>*& slot_;
        std::unique_lock<std::mutex>* previous_;
    };
    struct ReleasedLock {
        explicit ReleasedLock(std::unique_lock<std::mutex>*& slot)
            : slot_(slot), lock_(std::exchange(slot, nullptr)) {
            lock_->unlock();
        }
        ~ReleasedLock() {
            lock_->lock();
            slot_ = lock_;
        }
        ReleasedLock(const ReleasedLock&) = delete;
        ReleasedLock& operator=(const ReleasedLock&) = delete;
        std::unique_lock<std::mutex>*& slot_;
        std::unique_lock<std::mutex>* lock_;
    };

    // What the tick on the audio thread tells the screen: flags only.
    class ClockNotices final : public SilentUiHost {
      public:
        void postColumnReached() override { columnReached.store(true); }
        void postPlaybackStopped() override { stopped.store(true); }

        std::atomic<bool> columnReached{false};
        std::atomic<bool> stopped{false};
    };

    bool tick();
    bool onStep() noexcept override;
    bool deliverNotices();
    void startTimer();
    void stopTimer();

    mutable std::mutex mutex_;
    std::unique_lock<std::mutex>* held_ = nullptr;
    PlayContext ctx_;
    ClockNotices notices_;
    PlayContext clockCtx_;          // the tick's context on the audio thread
    SampleClock* clock_ = nullptr;  // while the playback runs on it
    std::uint32_t owedSteps_ = 0;   // audio thread only
    PeriodicTimer timer_;
    PeriodicTimer noticeTimer_{std::chrono::milliseconds(10)};
};

}  // namespace lumora
