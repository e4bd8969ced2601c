#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace lumora {

// What runs on an audio output's own clock: one call before each 2 ms step
// of sound is rendered, so that whatever the call sends sounds from the
// step's first sample. It runs on the audio thread: it must be short, and
// must never block, allocate or log.
class ClockSink {
  public:
    virtual ~ClockSink() = default;
    // False: no more steps for this sink.
    virtual bool onStep() noexcept = 0;
};

// An output whose sound is rendered in steps of 2 ms, each step on exactly
// its own sample frame (frame of step n = n x rate / 500, so 500 steps are
// one second of samples, whatever the rate).
class SampleClock {
  public:
    virtual ~SampleClock() = default;
    // From the next step on, calls sink.onStep() before each step. False when
    // another sink is running.
    virtual bool startSteps(ClockSink& sink) = 0;
    // No more calls; returns once no call runs. Never from onStep, and never
    // while holding a lock that onStep takes.
    virtual void stopSteps() = 0;
};

// The audio thread's side of a sample clock: which frame the next step begins
// on, and the sink handed over from the controlling thread.
class ClockSteps {
  public:
    static constexpr std::int64_t kStepsPerSecond = 500;

    explicit ClockSteps(int sampleRate) : rate_(sampleRate) {}

    // Audio thread: frames left before the next step; 0 when one is due now.
    std::int64_t framesToNextStep() const { return nextStepFrame_ - rendered_; }
    // Audio thread: runs the step that is due (calls the sink, if any).
    void runStep() noexcept;
    // Audio thread: `frames` more frames were rendered.
    void advance(std::int64_t frames) { rendered_ += frames; }

    // Renders `frames` frames with render(offset, count), stopping at every
    // step boundary to run the step first.
    template <typename Render>
    void renderInSteps(int frames, Render&& render) {
        int done = 0;
        while (done < frames) {
            if (framesToNextStep() <= 0) {
                runStep();
            }
            const auto count =
                static_cast<int>(std::min<std::int64_t>(frames - done, framesToNextStep()));
            render(done, count);
            advance(count);
            done += count;
        }
    }

    bool start(ClockSink& sink);
    void stop();

  private:
    const std::int64_t rate_;
    std::int64_t rendered_ = 0;
    std::int64_t nextStepFrame_ = 0;
    std::int64_t step_ = 0;
    std::atomic<ClockSink*> sink_{nullptr};
    std::atomic<bool> stepping_{false};
};

}  // namespace lumora
