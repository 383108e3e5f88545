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
    // Each wait returns after a new tick: 35 waits take about half a second.
    for (int i = 0; i < 35; ++i) timer.wait_for_tick(std::chrono::milliseconds(100));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timer.stop();
    EXPECT_NEAR(elapsed, 35 / 70.086, 0.06);
    EXPECT_GE(ticks_seen.load(), 35);
    EXPECT_LE(ticks_seen.load(), 40);
    EXPECT_EQ(timer.ticks(), static_cast<uint64_t>(ticks_seen.load()));

    // Stopped, it ticks no more; a wait just sleeps its timeout.
    const int after_stop = ticks_seen.load();
    timer.wait_for_tick(std::chrono::milliseconds(30));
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
