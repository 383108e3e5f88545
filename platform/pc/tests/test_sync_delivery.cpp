// The rule that hands music syncs to the program, against a scripted heard
// clock: one answer of the device's clock per display frame, and the syncs
// that must come at each.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/display_clock.h"
#include "platform/pc/sync_delivery.h"

namespace {

TimedSync sync_at(uint64_t sample, uint32_t channel, uint8_t value) {
    TimedSync sync{};
    sync.sample = sample;
    sync.channel = channel;
    sync.value = value;
    return sync;
}

// A rate at which the first display frames end at 735, 1470, 2205, 2940
// and 3675 samples.
constexpr uint64_t rate = 51514;

// As the mixer queues them: one row with syncs on channels 1, 3 and 6 at
// sample 100, then a sync a row at 735 (exactly where the first display
// frame ends), 1500, 2300 and 3000: each in a display frame of its own.
std::deque<TimedSync> mixed_syncs() {
    return {sync_at(100, 1, 11),  sync_at(100, 3, 13),  sync_at(100, 6, 16), sync_at(735, 0, 20),
            sync_at(1500, 2, 30), sync_at(2300, 0, 40), sync_at(3000, 0, 50)};
}

TEST(DisplayFrameOfSample, IsTheFrameWhoseSamplesHoldIt) {
    EXPECT_EQ(display_frame_of_sample(0, rate), 0u);
    EXPECT_EQ(display_frame_of_sample(734, rate), 0u);
    EXPECT_EQ(display_frame_of_sample(735, rate), 1u);
    EXPECT_EQ(display_frame_of_sample(3674, rate), 4u);
    EXPECT_EQ(display_frame_of_sample(3675, rate), 5u);
    // Every frame's first sample, at the rates the hosts play, over an hour.
    for (const uint64_t r : {44100u, 48000u, 22050u}) {
        for (uint64_t n = 0; n < 70 * 3600; n += 997) {
            ASSERT_EQ(display_frame_of_sample(samples_by_frame(n, r), r), n) << r << " Hz, frame " << n;
            if (n > 0) {
                ASSERT_EQ(display_frame_of_sample(samples_by_frame(n, r) - 1, r), n - 1) << r << " Hz";
            }
        }
    }
}

struct ClockCase {
    std::string name;
    std::vector<uint64_t> heard;                  // the clock's answer at each display frame
    std::vector<std::vector<uint8_t>> delivered;  // the sync values that must come at each
};

class SyncDelivery : public testing::TestWithParam<ClockCase> {};

TEST_P(SyncDelivery, GivesEachSyncOnceWhenItsSampleIsHeardInTheOrderMixed) {
    const ClockCase& c = GetParam();
    ASSERT_EQ(c.heard.size(), c.delivered.size());
    std::deque<TimedSync> queued = mixed_syncs();
    for (size_t frame = 0; frame < c.heard.size(); ++frame) {
        std::vector<TimedSync> due;
        take_heard_syncs(queued, c.heard[frame], rate, due);
        std::vector<uint8_t> values;
        for (const TimedSync& sync : due) values.push_back(sync.value);
        EXPECT_EQ(values, c.delivered[frame]) << "at display frame " << frame << ", heard " << c.heard[frame];
    }
    EXPECT_TRUE(queued.empty()) << queued.size() << " syncs never came";
}

INSTANTIATE_TEST_SUITE_P(
    HeardClocks, SyncDelivery,
    testing::Values(
        // 735 samples a display frame, each answer exactly on time. The sync
        // at 735 is the first sample of the second frame: heard only once
        // that frame has been played.
        ClockCase{"on_time", {0, 735, 1470, 2205, 2940, 3675}, {{}, {11, 13, 16}, {20}, {30}, {40}, {50}}},
        // The third display frame came late: its answer holds two frames,
        // whose syncs still come in frames of their own.
        ClockCase{"late_frame", {0, 735, 2205, 2940, 3675, 4410}, {{}, {11, 13, 16}, {20}, {30}, {40}, {50}}},
        // The device stalls at 1000 for three frames, then plays on.
        ClockCase{"stall",
                  {0, 735, 1000, 1000, 1000, 2940, 3675, 4410},
                  {{}, {11, 13, 16}, {20}, {}, {}, {30}, {40}, {50}}},
        // A gap: nothing is heard, then everything at once: in order, one
        // display frame's syncs at each frame.
        ClockCase{"gap", {0, 0, 5000, 5000, 5000, 5000, 5000}, {{}, {}, {11, 13, 16}, {20}, {30}, {40}, {50}}},
        // The clock jumps ahead, then back: nothing comes twice, and what
        // it passed comes a frame at a time once it moves on again.
        ClockCase{"jumps_back",
                  {0, 1600, 200, 1400, 2400, 3100, 3800},
                  {{}, {11, 13, 16}, {}, {20}, {30}, {40}, {50}}}),
    [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace
