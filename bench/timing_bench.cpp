// How punctually the playback timer ticks: runs PeriodicTimer at 2 ms for a
// while (30 s unless a number of seconds is given) and reports how late each
// tick ran against its ideal time, and how far the last tick was from where
// it should be. Goals: p99 under 0.5 ms, max under 2 ms, drift within a tick.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "playback/PeriodicTimer.h"

namespace {

using namespace std::chrono;
using lumora::PeriodicTimer;
using lumora::TimerTick;

constexpr nanoseconds kPeriod = milliseconds(2);

double micros(nanoseconds ns) {
    return static_cast<double>(ns.count()) / 1000.0;
}

nanoseconds percentile(const std::vector<nanoseconds>& sorted, double p) {
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: timing_bench [SECONDS]\n");
        return 2;
    }
    const auto ticks =
        static_cast<std::size_t>(seconds * 1e9 / static_cast<double>(kPeriod.count()));
    std::vector<nanoseconds> lateness(ticks);
    std::vector<steady_clock::time_point> deadlines(ticks);
    steady_clock::time_point lastRan;

    PeriodicTimer timer(kPeriod);
    std::printf("timing_bench: %zu ticks of %.1f ms (%.1f s)\n", ticks, micros(kPeriod) / 1000,
                seconds);
    const auto origin = steady_clock::now();
    timer.start([&](const TimerTick& tick) {
        const auto now = steady_clock::now();
        lateness[tick.index] = now - tick.deadline;
        deadlines[tick.index] = tick.deadline;
        lastRan = now;
        return tick.index + 1 < ticks;
    });
    while (timer.running()) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    timer.stop();

    // The timer's deadlines must lie exactly a period apart, from one period after the start.
    std::size_t misplaced = 0;
    for (std::size_t i = 1; i < ticks; ++i) {
        misplaced += deadlines[i] - deadlines[0] != kPeriod * static_cast<std::int64_t>(i);
    }
    const nanoseconds startDelay = deadlines[0] - (origin + kPeriod);
    // Drift: where the last tick ran against where it belongs counting from the start.
    const nanoseconds drift = lastRan - (origin + kPeriod * static_cast<std::int64_t>(ticks));

    std::vector<nanoseconds> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const auto lateBy = [&](nanoseconds limit) {
        return std::count_if(sorted.begin(), sorted.end(),
                             [&](nanoseconds l) { return l > limit; });
    };
    const nanoseconds p50 = percentile(sorted, 0.50);
    const nanoseconds p99 = percentile(sorted, 0.99);
    const nanoseconds max = sorted.back();

    std::printf("lateness of each tick against its ideal time:\n");
    std::printf("  p50 %8.1f us\n  p99 %8.1f us\n  p99.9 %6.1f us\n  max %8.1f us\n", micros(p50),
                micros(p99), micros(percentile(sorted, 0.999)), micros(max));
    std::printf("  ticks later than 0.5 ms: %td, 1 ms: %td, 2 ms: %td\n", lateBy(microseconds(500)),
                lateBy(milliseconds(1)), lateBy(milliseconds(2)));
    std::printf("first deadline %.1f us after start + one period; deadlines off the grid: %zu\n",
                micros(startDelay), misplaced);
    std::printf("drift at the end: %.1f us (%.3f ticks)\n", micros(drift),
                static_cast<double>(drift.count()) / static_cast<double>(kPeriod.count()));
    const bool met = p99 < microseconds(500) && max < milliseconds(2) && drift < kPeriod &&
                     drift > -kPeriod && misplaced == 0;
    std::printf("goals (p99 < 0.5 ms, max < 2 ms, |drift| < 1 tick): %s\n", met ? "met" : "MISSED");
    return 0;
}
