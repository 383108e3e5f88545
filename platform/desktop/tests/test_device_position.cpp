// A device's position clock (a position in units of its own frequency,
// stamped on the 100 ns performance counter) turned into heard-clock
// reports.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "platform/desktop/device_position.h"
#include "platform/desktop/heard_clock.h"

namespace {

struct PositionCase {
    const char* what;
    uint64_t position;
    uint64_t frequency;
    int rate;
    double frames;
};

class FramesPlayed : public testing::TestWithParam<PositionCase> {};

TEST_P(FramesPlayed, IsThePositionOverItsFrequencyAtTheStreamRate) {
    const PositionCase& c = GetParam();
    EXPECT_DOUBLE_EQ(frames_played(c.position, c.frequency, c.rate), c.frames) << c.what;
}

constexpr uint64_t ten_years_100ns = 10ull * 365 * 86400 * 10'000'000;

INSTANTIATE_TEST_SUITE_P(
    Frequencies, FramesPlayed,
    testing::Values(
        // 16-bit stereo at 44100 Hz: 176400 bytes a second; 3.5 s played.
        PositionCase{"bytes per second, 16-bit stereo", 176400ull * 3 + 88200, 176400, 44100, 154350},
        // 8-bit mono: a byte is a frame.
        PositionCase{"bytes per second, 8-bit mono", 44100 + 441, 44100, 44100, 44541},
        // The mixer's float stereo at 48000 Hz (384000 bytes a second)
        // while the stream is at 44100 Hz: one second is 44100 frames.
        PositionCase{"bytes per second of another format", 384000, 384000, 44100, 44100},
        PositionCase{"frames per second", 96000 + 12, 48000, 48000, 96012},
        // 2.5 s at 10 MHz.
        PositionCase{"10 MHz", 25'000'000, 10'000'000, 44100, 110250},
        // A part of a frame stays a part.
        PositionCase{"10 MHz, part of a frame", 5'000'000 + 113, 10'000'000, 44100, 22050 + 113 * 44100 / 1e7},
        // position * rate would overflow 64 bits here.
        PositionCase{"10 MHz after ten years", ten_years_100ns, 10'000'000, 48000, 10.0 * 365 * 86400 * 48000},
        PositionCase{"nothing played", 0, 176400, 44100, 0}),
    [](const testing::TestParamInfo<PositionCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(DevicePosition, CounterMomentsLandOnTheSteadyClockThroughAReadingOfBoth) {
    // The counter read 100 s when the steady clock read 5000 s.
    const ClockPair now{1'000'000'000, 5000.0};
    EXPECT_DOUBLE_EQ(steady_seconds_of(1'000'000'000, now), 5000.0);
    EXPECT_NEAR(steady_seconds_of(999'900'000, now), 4999.99, 1e-9);     // 10 ms before
    EXPECT_NEAR(steady_seconds_of(1'000'250'000, now), 5000.025, 1e-9);  // 25 ms after
}

TEST(DevicePosition, ReportCarriesWhatTheDeviceTook) {
    const ClockPair now{2'000'000'000, 10.0};
    const ServerReport report = device_report({176400, 176400, 1'999'800'000}, now, 44100, 50000, true);
    EXPECT_DOUBLE_EQ(report.played, 44100);
    EXPECT_NEAR(report.seconds, 9.98, 1e-9);
    EXPECT_TRUE(report.playing);
    EXPECT_DOUBLE_EQ(report.taken, 50000);
    EXPECT_FALSE(report.suspended);
}

// The device's position through a heard clock, a report every 10 ms as
// each of the device's events brings one: the clock follows the position
// while it moves and holds still once it stands still (a stalled device),
// never past what was handed over.
TEST(DevicePosition, APositionThatStandsStillHoldsTheHeardClock) {
    constexpr int rate = 44100;
    constexpr uint64_t frequency = 176400;  // bytes per second
    const ClockPair pair{50'000'000, 300.0};
    HeardClock clock(rate, 0.03);
    const double stall_at = 0.3;
    uint64_t at_stall = 0;
    for (int ms = 0; ms <= 600; ms += 10) {
        const double t = ms / 1000.0;
        const double played_seconds = t < stall_at ? t : stall_at;
        const auto position = static_cast<uint64_t>(played_seconds * frequency);
        const uint64_t counter = pair.counter_100ns + static_cast<uint64_t>(ms) * 10'000;
        const auto handed = static_cast<uint64_t>((played_seconds + 0.2) * rate);
        clock.handed_over(handed);
        clock.report(device_report({position, frequency, counter}, pair, rate, handed, true));
        const double now = pair.steady_seconds + t + 0.005;
        const uint64_t heard = clock.heard(now);
        EXPECT_LE(heard, handed);
        if (t < stall_at) {
            // 5 ms on from the report, within a frame.
            EXPECT_NEAR(static_cast<double>(heard), (t + 0.005) * rate, 1.0) << "at " << ms << " ms";
        } else if (t >= stall_at + 0.05) {
            if (at_stall == 0) at_stall = heard;
            EXPECT_EQ(heard, at_stall) << "at " << ms << " ms the clock ran on past a stalled device";
            EXPECT_TRUE(clock.holding());
        }
    }
    // It ran on no more than a few milliseconds past where the device stopped.
    EXPECT_GE(at_stall, static_cast<uint64_t>(stall_at * rate));
    EXPECT_LE(at_stall, static_cast<uint64_t>((stall_at + 0.03) * rate));
}

TEST(DevicePosition, NeverAheadOfWhatWasHandedOver) {
    constexpr int rate = 48000;
    const ClockPair pair{0, 0.0};
    HeardClock clock(rate, 0.03);
    // The device says it has played a second; only half of one was handed.
    clock.handed_over(24000);
    clock.report(device_report({48000, 48000, 10'000'000}, pair, rate, 24000, true));
    EXPECT_EQ(clock.heard(1.01), 24000u);
}

}  // namespace
