// Which display frame each video frame shows at a rate below the display's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/capture/output_rate.h"

namespace {

// The display frame showing at output frame k's instant, found by walking
// the display frames' start times (n * 1796 / 125875 s) up to that instant.
uint64_t showing_at(uint64_t k, uint64_t fps) {
    uint64_t n = 0;
    while ((n + 1) * 1796 * fps <= k * 125875) ++n;
    return n;
}

class OutputRateFps : public ::testing::TestWithParam<int> {};

TEST_P(OutputRateFps, ShowsTheDisplayFrameShowingAtEachInstant) {
    const OutputRate rate{GetParam()};
    for (uint64_t k = 0; k < 3000; ++k)
        ASSERT_EQ(rate.display_frame_of(k), showing_at(k, static_cast<uint64_t>(rate.fps))) << "output frame " << k;
}

TEST_P(OutputRateFps, CountsEveryShownFrameOnceAndNoOther) {
    const OutputRate rate{GetParam()};
    // Output frames per display frame, from the rule itself.
    std::vector<uint64_t> shown(2001, 0);
    for (uint64_t k = 0; rate.display_frame_of(k) < shown.size(); ++k) ++shown[rate.display_frame_of(k)];
    uint64_t total = 0;
    for (uint64_t n = 0; n + 1 < shown.size(); ++n) {
        ASSERT_EQ(rate.copies_of(n), shown[n]) << "display frame " << n;
        ASSERT_LE(shown[n], 1u) << "a display frame shown twice at " << rate.fps << " fps";
        total += shown[n];
        ASSERT_EQ(rate.frames_within(n + 1), total) << "after display frame " << n;
    }
}

// The drops are spread evenly: between two dropped display frames lie as
// many shown ones as the rates' ratio gives, rounded down or up.
TEST_P(OutputRateFps, DropsFramesEvenly) {
    const OutputRate rate{GetParam()};
    const double display = 125875.0 / 1796.0;
    const double per_drop = display / (display - rate.fps);  // display frames per dropped one
    uint64_t last_drop = 0;
    int drops = 0;
    for (uint64_t n = 0; n < 5000; ++n) {
        if (rate.copies_of(n) != 0) continue;
        if (drops++ > 0) {
            const double gap = static_cast<double>(n - last_drop);
            EXPECT_GE(gap, std::floor(per_drop)) << "at display frame " << n;
            EXPECT_LE(gap, std::ceil(per_drop)) << "at display frame " << n;
        }
        last_drop = n;
    }
    EXPECT_NEAR(drops, 5000 / per_drop, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, OutputRateFps, ::testing::Values(60, 50, 30, 70));

TEST(OutputRate, SixtyFramesASecondWorkedByHand) {
    const OutputRate rate{60};
    // Display frame 6 shows from 85.6 ms to 99.9 ms, between the output
    // instants 83.3 ms (frame 5, display frame 5) and 100 ms (frame 6,
    // display frame 7): it is the first one dropped.
    EXPECT_EQ(rate.display_frame_of(5), 5u);
    EXPECT_EQ(rate.display_frame_of(6), 7u);
    EXPECT_EQ(rate.copies_of(6), 0u);
    EXPECT_EQ(rate.copies_of(7), 1u);
    // 125875 display frames last 1796 s exactly: 107760 frames at 60 fps.
    EXPECT_EQ(rate.frames_within(125875), 107760u);
    // A second of show (70 display frames, 0.99877 s) starts 60 frames.
    EXPECT_EQ(rate.frames_within(70), 60u);
    EXPECT_EQ(rate.frames_within(0), 0u);
}

TEST(OutputRate, TheDisplaysOwnRateShowsEveryFrame) {
    const OutputRate rate{};
    for (uint64_t n : {0u, 1u, 6u, 12345u}) {
        EXPECT_EQ(rate.display_frame_of(n), n);
        EXPECT_EQ(rate.copies_of(n), 1u);
        EXPECT_EQ(rate.frames_within(n), n);
    }
}

}  // namespace
