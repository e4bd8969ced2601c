#include "playback/LivePlayback.h"

#include <utility>

#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace lumora {

LivePlayback::LivePlayback(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui)
    : ctx_{song, playback, out, ui, nullptr} {}

LivePlayback::~LivePlayback() {
    stopTimer();
}

void LivePlayback::stopTimer() {
    // Never with the lock held: stop() waits for a tick that may be waiting for it.
    timer_.stop();
}

void LivePlayback::PlaySong() {
    stopTimer();
    {
        std::lock_guard lock(mutex_);
        if (ctx_.playback.IsPlaying != 0) {
            lumora::StopSong(ctx_);
        }
        beginPlayback(ctx_);
        if (ctx_.playback.IsPlaying == 0) {
            return;  // the song ended during the fast-forward; nothing is left to play
        }
        // The playback view starts over from the first column.
        ctx_.playback.PlayColumn = 0;
    }
    startTimer();
}

void LivePlayback::startTimer() {
    if (!timer_.start([this](const TimerTick&) { return tick(); })) {
        // Without a timer the song cannot move on; stop rather than hang in "playing".
        std::lock_guard lock(mutex_);
        lumora::StopSong(ctx_);
    }
}

bool LivePlayback::skipTo(std::int16_t column) {
    stopTimer();
    {
        std::lock_guard lock(mutex_);
        PlaybackState& p = ctx_.playback;
        if (p.IsPlaying == 0) {
            return false;
        }
        ctx_.out.close();
        const std::int16_t resume = std::exchange(p.ResumeColumn, column);
        beginPlayback(ctx_);
        p.ResumeColumn = resume;
        if (p.IsPlaying == 0) {
            return true;  // the song ended before the column
        }
    }
    startTimer();
    return true;
}

void LivePlayback::PauseSong() {
    stopTimer();
    std::lock_guard lock(mutex_);
    pausePlayback(ctx_);
}

void LivePlayback::StopSong() {
    stopTimer();
    std::lock_guard lock(mutex_);
    if (ctx_.playback.IsPlaying != 0) {
        lumora::StopSong(ctx_);
    } else {
        ctx_.out.close();
    }
}

void LivePlayback::setTempo(std::int16_t tempo) {
    std::lock_guard lock(mutex_);
    ctx_.song.SongHeader.Tempo = tempo;
    ctx_.playback.TempoTicks = tempoTicksFor(tempo);
}

bool LivePlayback::isPlaying() const {
    std::lock_guard lock(mutex_);
    return ctx_.playback.IsPlaying != 0;
}

bool LivePlayback::tick() {
    std::lock_guard lock(mutex_);
    if (ctx_.playback.IsPlaying == 0) {
        return false;
    }
    PlayTick(ctx_);
    return ctx_.playback.IsPlaying != 0;
}

}  // namespace lumora
