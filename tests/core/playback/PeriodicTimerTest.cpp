/*
 * Exercises PeriodicTimer, which calls a callback once per period on its own thread. Each call
 * gets a TimerTick with a counting index and that tick's deadline. The callback ends the ticks by
 * returning false; stop, destroying the timer or the callback calling stop end them as well. start
 * refuses while ticks are running. Deadlines advance by exact periods from the start, and overdue
 * ticks are run late rather than skipped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "DeviceTestSupport.h"
#include "playback/PeriodicTimer.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::waitUntil;

struct Seen {
    std::uint64_t index;
    Clock::time_point deadline;
    Clock::time_point ran;
};

// Every tick: its index and deadline and when it ran, with no clock of its own.
void expectExactTicks(const std::vector<Seen>& seen, std::size_t count,
                      std::chrono::nanoseconds period) {
    // Checks only against the ticks' own deadlines and the moments they ran: indexes count up from
    // 0, deadlines are exact multiples of the period from the first, and no tick runs before its
    // deadline.
    ASSERT_EQ(seen.size(), count);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].index, i);
        EXPECT_EQ(seen[i].deadline - seen[0].deadline, period * static_cast<int>(i)) << i;
        EXPECT_GE(seen[i].ran, seen[i].deadline) << "tick " << i << " ran early";
    }
}

TEST(PeriodicTimer, DeliversTicksOnExactDeadlinesUntilTheCallbackEndsThem) {
    for (const auto period : {2ms, 1ms}) {
        PeriodicTimer timer(period);
        EXPECT_EQ(timer.period(), period);
        std::vector<Seen> seen;
        const auto before = Clock::now();
        ASSERT_TRUE(timer.start([&](const TimerTick& tick) {
            seen.push_back({tick.index, tick.deadline, Clock::now()});
            // Returning false on the 50th tick ends the run, so exactly 50 are seen.
            return seen.size() < 50;
        }));
        ASSERT_TRUE(waitUntil([&] { return !timer.running(); }));
        timer.stop();
        expectExactTicks(seen, 50, period);
        // The first tick comes one period after start, not at once.
        EXPECT_GE(seen[0].deadline, before + period);
    }
}

TEST(PeriodicTimer, AStalledTickIsMadeUpNotSkipped) {
    PeriodicTimer timer(2ms);
    std::vector<Seen> seen;
    ASSERT_TRUE(timer.start([&](const TimerTick& tick) {
        seen.push_back({tick.index, tick.deadline, Clock::now()});
        if (tick.index == 0) {
            std::this_thread::sleep_for(30ms);  // fifteen deadlines pass meanwhile
        }
        return seen.size() < 30;
    }));
    ASSERT_TRUE(waitUntil([&] { return !timer.running(); }));
    timer.stop();
    expectExactTicks(seen, 30, 2ms);
    // The overdue ticks run back to back rather than a period apart (26 ms for these).
    EXPECT_LT(seen[14].ran - seen[1].ran, 14ms);
}

TEST(PeriodicTimer, StopEndsTheTicksAndTheTimerStartsAgain) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<std::uint64_t> firstIndex{99};
    auto counting = [&](const TimerTick& tick) {
        if (ticks.fetch_add(1) == 0) {
            firstIndex = tick.index;
        }
        return true;
    };
    ASSERT_TRUE(timer.start(counting));
    // start returns false while ticks are running.
    EXPECT_FALSE(timer.start(counting));  // running already
    ASSERT_TRUE(waitUntil([&] { return ticks.load() >= 5; }));
    timer.stop();
    EXPECT_FALSE(timer.running());
    const int stoppedAt = ticks.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), stoppedAt);
    timer.stop();  // twice: harmless

    ticks = 0;
    firstIndex = 99;
    ASSERT_TRUE(timer.start(counting));
    ASSERT_TRUE(waitUntil([&] { return ticks.load() >= 3; }));
    timer.stop();
    // A restarted timer counts its indexes from 0 again.
    EXPECT_EQ(firstIndex.load(), 0U);
}

TEST(PeriodicTimer, TheCallbackMayStopItsOwnTimer) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<bool> stopped{false};
    ASSERT_TRUE(timer.start([&](const TimerTick&) {
        // Stops the timer on the fourth tick.
        if (ticks.fetch_add(1) + 1 == 4) {
            timer.stop();  // as the tick does when the song has ended
            stopped = true;
        }
        return true;
    }));
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }));
    // The ending thread may still be returning; a new start waits for it.
    ASSERT_TRUE(timer.start([&](const TimerTick&) { return ticks.fetch_add(1) < 10; }));
    ASSERT_TRUE(waitUntil([&] { return !timer.running(); }));
    EXPECT_EQ(ticks.load(), 4 + 7);
    // Ended by returning false, it starts again at once as well.
    ASSERT_TRUE(timer.start([&](const TimerTick&) { return ticks.fetch_add(1) < 12; }));
    timer.stop();
    // At most two more ticks can run before the callback returns false at 12, and fewer if stop
    // comes first.
    EXPECT_LE(ticks.load(), 4 + 7 + 2);
}

TEST(PeriodicTimer, DestroyingARunningTimerStopsIt) {
    std::atomic<int> ticks{0};
    {
        PeriodicTimer timer;
        ASSERT_TRUE(timer.start([&](const TimerTick&) {
            ++ticks;
            return true;
        }));
        ASSERT_TRUE(waitUntil([&] { return ticks.load() >= 3; }));
    }
    const int stoppedAt = ticks.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), stoppedAt);
}

}  // namespace
}  // namespace lumora
