#include "playback/SampleClock.h"

#include <thread>

namespace lumora {

void ClockSteps::runStep() noexcept {
    // Sequentially consistent with stop(): either stop() sees this step
    // running and waits for it, or this step sees the sink already gone.
    stepping_.store(true);
    ClockSink* sink = sink_.load();
    if (sink != nullptr && !sink->onStep()) {
        sink_.compare_exchange_strong(sink, nullptr);
    }
    stepping_.store(false);
    ++step_;
    nextStepFrame_ = step_ * rate_ / kStepsPerSecond;
}

bool ClockSteps::start(ClockSink& sink) {
    ClockSink* none = nullptr;
    return sink_.compare_exchange_strong(none, &sink);
}

void ClockSteps::stop() {
    sink_.store(nullptr);
    while (stepping_.load()) {
        std::this_thread::yield();  // a step takes microseconds
    }
}

}  // namespace lumora
