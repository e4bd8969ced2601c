#pragma once

#include <cstdint>
#include <mutex>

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
    // The tempo slider: the running playback changes speed at once.
    void setTempo(std::int16_t tempo);

    bool isPlaying() const;

    // Runs a command that reads or changes the song while no tick runs.
    template <typename Command>
    decltype(auto) withSong(Command&& command) {
        std::lock_guard lock(mutex_);
        return command();
    }

  private:
    bool tick();
    void stopTimer();

    mutable std::mutex mutex_;
    PlayContext ctx_;
    PeriodicTimer timer_;
};

}  // namespace lumora
