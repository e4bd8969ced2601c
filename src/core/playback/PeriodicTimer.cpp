#include "playback/PeriodicTimer.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <system_error>

namespace lumora {

namespace {

constexpr long kNanosPerSecond = 1'000'000'000;

void advance(timespec& t, std::chrono::nanoseconds by) {
    const auto total = static_cast<long long>(t.tv_nsec) + by.count();
    t.tv_sec += static_cast<time_t>(total / kNanosPerSecond);
    t.tv_nsec = static_cast<long>(total % kNanosPerSecond);
}

// steady_clock reads CLOCK_MONOTONIC on Linux, so its time points and the
// timer's deadlines share one scale.
std::chrono::steady_clock::time_point toTimePoint(const timespec& t) {
    const std::chrono::nanoseconds since(static_cast<long long>(t.tv_sec) * kNanosPerSecond +
                                         t.tv_nsec);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

}  // namespace

PeriodicTimer::PeriodicTimer(std::chrono::nanoseconds period)
    : period_(period.count() > 0 ? period : std::chrono::milliseconds(2)) {}

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::start(Callback callback) {
    if (running_.load() && !stopRequested_.load()) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();  // ended or ending by its callback's wish: at most one tick to wait for
    }
    callback_ = std::move(callback);
    stopRequested_.store(false);
    running_.store(true);
    try {
        thread_ = std::thread(&PeriodicTimer::run, this);
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void PeriodicTimer::stop() {
    stopRequested_.store(true);
    if (std::this_thread::get_id() == timerThread_.load()) {
        return;  // from the callback: the thread ends when it returns
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    callback_ = nullptr;  // lets go of whatever it captured
}

bool PeriodicTimer::running() const {
    return running_.load();
}

void PeriodicTimer::run() {
    timerThread_.store(std::this_thread::get_id());
    // The default slack of 50 us would make every wake-up that much late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (std::uint64_t index = 0; !stopRequested_.load(); ++index) {
        advance(deadline, period_);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        if (stopRequested_.load() || !callback_(TimerTick{index, toTimePoint(deadline)})) {
            stopRequested_.store(true);
            break;
        }
    }
    timerThread_.store(std::thread::id{});
    running_.store(false);
}

}  // namespace lumora
