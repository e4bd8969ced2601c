#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "playback/PeriodicTimer.h"
#include "playback/PlayContext.h"

namespace lumora {

// Playback of one open song in real time: the song, its playback state, the
// device and the 2 ms timer, and the mutex that the tick and every command
// that changes the song hold. The tick never waits for the screen: what it has
// to tell (a column reached, the end of the song) goes out through UiHost's
// queued calls.
class LivePlayback {
  public:
    LivePlayback(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui);
    ~LivePlayback();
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

    bool tick();
    void startTimer();
    void stopTimer();

    mutable std::mutex mutex_;
    std::unique_lock<std::mutex>* held_ = nullptr;
    PlayContext ctx_;
    PeriodicTimer timer_;
};

}  // namespace lumora
