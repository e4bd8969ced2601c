#include "playback/LivePlayback.h"

#include <utility>

#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/MidiOut.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"

namespace lumora {

LivePlayback::LivePlayback(Song& song, PlaybackState& playback, MidiOut& out, UiHost& ui)
    : ctx_{song, playback, out, ui, nullptr}, clockCtx_{song, playback, out, notices_, nullptr} {}

LivePlayback::~LivePlayback() {
    stopTimer();
}

void LivePlayback::stopTimer() {
    // Never with the lock held: both wait for a tick that may be waiting for it.
    timer_.stop();
    if (clock_ != nullptr) {
        std::exchange(clock_, nullptr)->stopSteps();
        noticeTimer_.stop();
        // Whatever the last steps told goes out now, in order.
        deliverNotices();
    }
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
        ctx_.playback.PlayOrderPos = 0;
    }
    startTimer();
}

void LivePlayback::startTimer() {
    if (SampleClock* clock = ctx_.out.sampleClock()) {
        owedSteps_ = 0;
        notices_.columnReached.store(false);
        notices_.stopped.store(false);
        if (clock->startSteps(*this)) {
            clock_ = clock;
            if (noticeTimer_.start([this](const TimerTick&) { return deliverNotices(); })) {
                return;
            }
            // Without its notices the screen would never learn of the end; keep the timer instead.
            std::exchange(clock_, nullptr)->stopSteps();
        }
    }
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
        // With repeats the column is sought in the pass being played or after it.
        const std::int32_t resumePos = std::exchange(
            p.ResumeOrderPos, p.Plan.active ? p.Plan.positionFrom(p.PlayOrderPos, column) : 0);
        const std::int16_t resumeFor = std::exchange(p.ResumeOrderColumn, column);
        const std::int16_t resume = std::exchange(p.ResumeColumn, column);
        beginPlayback(ctx_);
        p.ResumeColumn = resume;
        p.ResumeOrderPos = resumePos;
        p.ResumeOrderColumn = resumeFor;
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

bool LivePlayback::onSampleClock() const {
    return clock_ != nullptr;
}

bool LivePlayback::tick() {
    std::lock_guard lock(mutex_);
    if (ctx_.playback.IsPlaying == 0) {
        return false;
    }
    PlayTick(ctx_);
    return ctx_.playback.IsPlaying != 0;
}

bool LivePlayback::onStep() noexcept {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        ++owedSteps_;  // a command has the song: this step's tick runs with the next one
        return true;
    }
    for (std::uint32_t due = owedSteps_ + 1; due > 0 && ctx_.playback.IsPlaying != 0; --due) {
        PlayTick(clockCtx_);
    }
    owedSteps_ = 0;
    return ctx_.playback.IsPlaying != 0;
}

bool LivePlayback::deliverNotices() {
    if (notices_.columnReached.exchange(false)) {
        ctx_.ui.postColumnReached();
    }
    if (notices_.stopped.exchange(false)) {
        ctx_.ui.postPlaybackStopped();
        return false;
    }
    return true;
}

}  // namespace lumora
