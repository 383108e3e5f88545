// The display-frame clock's deadlines and ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/desktop/frame_timer.h"

namespace {

using std::chrono::nanoseconds;

TEST(FrameDeadline, IsComputedFromTheFrameNumberWithoutDrift) {
    EXPECT_EQ(frame_deadline(0, vga_refresh_millihz), nanoseconds(0));
    // 70.086 Hz: a period of 14268184.8 ns.
    EXPECT_EQ(frame_deadline(1, vga_refresh_millihz), nanoseconds(14'268'184));
    EXPECT_EQ(frame_deadline(2, vga_refresh_millihz), nanoseconds(28'536'369));
    // 70086 frames take exactly 1000 s; adding up whole-nanosecond periods
    // would be 56 us short by then and 0.4 ms short after 7000 s.
    EXPECT_EQ(frame_deadline(70086, vga_refresh_millihz), std::chrono::seconds(1000));
    EXPECT_EQ(frame_deadline(7 * 70086, vga_refresh_millihz), std::chrono::seconds(7000));
    EXPECT_EQ(frame_deadline(70, 70000), std::chrono::seconds(1));
}

std::atomic<int> ticks_seen{0};
void count_tick() { ++ticks_seen; }

TEST(FrameTimer, TicksAtItsRateAndWakesTheWaiter) {
    ticks_seen = 0;
    FrameTimer timer;
    const auto start = std::chrono::steady_clock::now();
    timer.start(vga_refresh_millihz, count_tick);
    // Each wait returns with the ticks since the previous one, and a tick
    // comes every period, so no wait runs into its (long) timeout. A busy
    // machine may hand one wait several ticks.
    constexpr uint64_t frames = 70;
    uint64_t returned = 0;
    int timeouts = 0;
    while (returned < frames && timeouts < 3) {
        const uint64_t ticks = timer.wait_for_tick(std::chrono::seconds(1));
        returned += ticks;
        if (ticks == 0) ++timeouts;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    timer.stop();
    EXPECT_EQ(timeouts, 0);
    ASSERT_GE(returned, frames);
    // Ticks keep absolute deadlines: the 70th never comes before its time,
    // and a clock at a wrong rate (half, or per second instead of per
    // millisecond) is far past the slack a loaded machine needs.
    EXPECT_GE(elapsed, frame_deadline(returned, vga_refresh_millihz));
    EXPECT_LT(elapsed, frame_deadline(returned, vga_refresh_millihz) + std::chrono::milliseconds(400));
    EXPECT_EQ(timer.ticks(), static_cast<uint64_t>(ticks_seen.load()));
    EXPECT_GE(timer.ticks(), returned);

    // Stopped, it ticks no more; a wait just sleeps its timeout.
    const int after_stop = ticks_seen.load();
    EXPECT_EQ(timer.wait_for_tick(std::chrono::milliseconds(30)), timer.ticks() - returned);
    EXPECT_EQ(timer.wait_for_tick(std::chrono::milliseconds(30)), 0u);
    EXPECT_EQ(ticks_seen.load(), after_stop);
}

TEST(FrameTimer, SaysWhenATickWaitsWithoutTakingIt) {
    FrameTimer timer;
    timer.start(vga_refresh_millihz, count_tick);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!timer.tick_waiting() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.stop();
    EXPECT_TRUE(timer.tick_waiting());
    EXPECT_TRUE(timer.tick_waiting()) << "asking takes nothing";
    const auto start = std::chrono::steady_clock::now();
    timer.wait_for_tick(std::chrono::seconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "the waiting tick";
    EXPECT_FALSE(timer.tick_waiting());
}

}  // namespace
