// The SDL device's heard clock, estimated from its requests for more.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/desktop/playback_clock.h"

namespace {

TEST(PlaybackClock, RunsOnFromEachHandoverAndStaysWithinWhatWasHanded) {
    PlaybackClock clock(512, 44100);
    EXPECT_EQ(clock.heard(5.0), 0u) << "nothing handed over";

    // The first two buffers go at once; the first frame is heard from then.
    clock.handed_over(512, 0.0);
    clock.handed_over(1024, 0.0);
    EXPECT_EQ(clock.heard(0.0), 0u);
    EXPECT_EQ(clock.heard(0.01), 441u);

    clock.reset();
    clock.handed_over(44100, 0.0);
    EXPECT_EQ(clock.heard(0.0), 43076u);
    // The next request comes 2 ms late: it does not hold the clock back.
    clock.handed_over(44612, 0.0136);
    EXPECT_EQ(clock.heard(0.0136), 43675u);
    // A stalled device is not run past what it was given...
    EXPECT_EQ(clock.heard(1.0), 44612u);
    // ...and when it asks again the clock starts from there.
    clock.handed_over(45124, 1.0);
    EXPECT_EQ(clock.heard(1.0), 44100u);
}

// A fake sound device: it asks for a buffer whenever one has been played,
// a little late at random, and plays at exactly `rate` from the moment the
// second buffer is queued. At every display frame the clock's answer must
// not run ahead of what the device has truly played (give or take the
// device's lateness), and must have reached, within one display frame,
// every sample the device played.
TEST(PlaybackClock, AnswersWithinOneDisplayFrameOfWhatIsHeard) {
    constexpr int rate = 44100;
    constexpr uint64_t buffer = 512;
    constexpr double frame = 800.0 * 449.0 / 25.175e6;
    constexpr double buffer_seconds = double(buffer) / rate;
    constexpr double lateness_limit = 0.002;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lateness(0.0, lateness_limit);

    PlaybackClock clock(buffer, rate);
    uint64_t handed = 0;
    int next_callback = 0;
    // True heard count at time t: the device starts on the first buffer one
    // buffer after the first handover and then plays without a break.
    auto truly_heard = [&](double t) { return std::max(0.0, (t - buffer_seconds) * rate); };

    int checked = 0;
    uint64_t last = 0;
    for (int tick = 1; tick * frame < 19.0; ++tick) {
        const double now = tick * frame;
        // Every callback due by now, each a little late.
        while (next_callback * buffer_seconds <= now) {
            handed += buffer;
            clock.handed_over(handed, next_callback * buffer_seconds + lateness(random));
            ++next_callback;
        }
        const uint64_t heard = clock.heard(now);
        EXPECT_LE(double(heard), truly_heard(now) + (lateness_limit + 0.0001) * rate) << "ahead at " << now << " s";
        EXPECT_GT(double(heard), truly_heard(now - frame)) << "a frame behind at " << now << " s";
        EXPECT_GE(heard, last) << "ran back at " << now << " s";
        last = heard;
        ++checked;
    }
    EXPECT_GT(checked, 1300);
}

}  // namespace
