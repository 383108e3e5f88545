#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/desktop/playback_clock.h"
#include "platform/desktop/sync_schedule.h"

namespace {

TimedSync sync_at(uint64_t sample, uint32_t channel, uint8_t value) {
    TimedSync sync{};
    sync.sample = sample;
    sync.channel = channel;
    sync.value = value;
    return sync;
}

std::vector<uint8_t> values_of(const std::vector<TimedSync>& syncs) {
    std::vector<uint8_t> values;
    for (const TimedSync& sync : syncs) values.push_back(sync.value);
    return values;
}

TEST(SyncSchedule, GivesOnlySyncsWhoseSampleHasBeenHeardInTheirOrder) {
    SyncSchedule schedule;
    // One row with syncs on channels 1, 3 and 6 at sample 1000, the next row
    // at 2000: the engine hands them over in this order.
    schedule.add({sync_at(1000, 1, 11), sync_at(1000, 3, 13), sync_at(1000, 6, 16)});
    schedule.add({sync_at(2000, 0, 20)});

    std::vector<TimedSync> due;
    schedule.take_due(1000, due);  // frames 0..999 heard: sample 1000 not yet
    EXPECT_TRUE(due.empty());
    schedule.take_due(1001, due);
    EXPECT_EQ(values_of(due), (std::vector<uint8_t>{11, 13, 16}));
    EXPECT_EQ(schedule.pending(), 1u);

    due.clear();
    schedule.take_due(1500, due);
    EXPECT_TRUE(due.empty());
    schedule.take_due(5000, due);
    EXPECT_EQ(values_of(due), std::vector<uint8_t>{20});
    EXPECT_EQ(schedule.pending(), 0u);
}

TEST(SyncSchedule, ClearDropsWhatIsQueued) {
    SyncSchedule schedule;
    schedule.add({sync_at(10, 0, 1), sync_at(20, 0, 2)});
    schedule.clear();
    std::vector<TimedSync> due;
    schedule.take_due(1000, due);
    EXPECT_TRUE(due.empty());
}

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
// second buffer is queued. Syncs go through the schedule at every display
// frame; each must come at the first frame at which its sample has been
// heard, give or take the device's lateness.
TEST(SyncDelivery, ComesWithinOneDisplayFrameOfTheSyncBeingHeard) {
    constexpr int rate = 44100;
    constexpr uint64_t buffer = 512;
    constexpr double frame = 800.0 * 449.0 / 25.175e6;
    constexpr double buffer_seconds = double(buffer) / rate;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lateness(0.0, 0.002);

    // A sync every 6000 samples (a row at 125 BPM, speed 6 is 5292).
    std::vector<TimedSync> song;
    for (uint64_t sample = 0; sample < 20 * rate; sample += 6000) song.push_back(sync_at(sample, 0, 1));

    SyncSchedule schedule;
    PlaybackClock clock(buffer, rate);
    uint64_t handed = 0;
    size_t next_rendered = 0;
    int next_callback = 0;
    // True heard count at time t: the device starts on the first buffer one
    // buffer after the first handover and then plays without a break.
    auto truly_heard = [&](double t) { return std::max(0.0, (t - buffer_seconds) * rate); };

    size_t delivered = 0;
    for (int tick = 1; tick * frame < 19.0; ++tick) {
        const double now = tick * frame;
        // Every callback due by now, each a little late.
        while (next_callback * buffer_seconds <= now) {
            handed += buffer;
            std::vector<TimedSync> rendered;
            while (next_rendered < song.size() && song[next_rendered].sample < handed)
                rendered.push_back(song[next_rendered++]);
            schedule.add(rendered);
            clock.handed_over(handed, next_callback * buffer_seconds + lateness(random));
            ++next_callback;
        }
        std::vector<TimedSync> due;
        schedule.take_due(clock.heard(now), due);
        for (const TimedSync& sync : due) {
            const double heard_at = buffer_seconds + double(sync.sample) / rate;
            EXPECT_GE(now, heard_at - 0.0021) << "sync at sample " << sync.sample << " came early";
            EXPECT_LT(now, heard_at + frame) << "sync at sample " << sync.sample << " came late";
            EXPECT_GE(truly_heard(now) + 0.0021 * rate, double(sync.sample));
            ++delivered;
        }
    }
    EXPECT_GT(delivered, 130u);
}

}  // namespace
