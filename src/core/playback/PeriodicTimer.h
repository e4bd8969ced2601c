#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace lumora {

struct TimerTick {
    std::uint64_t index = 0;  // 0 for the first tick after start()
    // When the tick was due: the first deadline plus index periods.
    std::chrono::steady_clock::time_point deadline;
};

// Calls a callback periodically (every 2 ms unless told otherwise) on a thread
// of its own. The thread sleeps to absolute deadlines on the monotonic clock,
// each one period after the last, so lateness never accumulates into drift.
// A tick whose deadline has passed runs at once: ticks are never skipped, and
// musical time counted in ticks stays exact after a stall.
//
// start() and stop() belong to one controlling thread. The callback may end
// the timer by returning false or by calling stop(); either way the thread
// ends after the callback returns, without waiting. stop() from any other
// thread waits for a running callback to return, so it must not be called
// while holding a lock the callback takes.
class PeriodicTimer {
  public:
    using Callback = std::function<bool(const TimerTick&)>;  // false: no more ticks

    explicit PeriodicTimer(std::chrono::nanoseconds period = std::chrono::milliseconds(2));
    ~PeriodicTimer();  // stops
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts ticking one period from now. Returns false when the timer is
    // running (and not ending) or no thread could be made. Not from the callback.
    bool start(Callback callback);
    // Ends the ticks; from outside the callback, also waits for the thread.
    // Harmless when stopped.
    void stop();
    // False once stopped, or once the callback has ended the ticks.
    bool running() const;

    std::chrono::nanoseconds period() const { return period_; }

  private:
    void run();

    const std::chrono::nanoseconds period_;
    Callback callback_;
    std::thread thread_;
    std::atomic<std::thread::id> timerThread_{};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{false};
};

}  // namespace lumora
