// PipeWire's cycle timing against a scripted graph.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/cycle_timing.h"
#include "platform/desktop/heard_clock.h"

namespace {

constexpr int rate = 44100;
constexpr uint64_t quantum = 1024;  // frames (and ticks: the graph runs at the stream's rate here)
constexpr double cycle = static_cast<double>(quantum) / rate;

struct Graph {
    const char* what;
    double device_seconds;  // from the cycle that takes a buffer to the device playing it
    std::set<int> missed;   // cycles at which the program's buffer came too late to be taken
    std::set<int> unmoved;  // cycles whose time is asked twice (the same ticks)
    std::set<int> stalled;  // cycles at which the whole graph stood still: no callback, nothing taken
};

// A scripted PipeWire graph: as cycle k begins the program's callback
// learns the cycle's time and queues a buffer of `quantum` frames, which
// the graph then takes and the device plays `device_seconds` later, one
// frame after another. A callback that comes too late for its cycle leaves
// the graph nothing to take: the device plays a cycle of silence, and the
// late buffer goes with the next cycle. The clock is asked every
// millisecond.
class GraphTest : public testing::TestWithParam<Graph> {};

TEST_P(GraphTest, ClockFollowsWhatTheDeviceHears) {
    const Graph& graph = GetParam();
    struct Taken {
        double at;
        uint64_t first;
    };
    std::vector<Taken> buffers;  // each buffer the graph took
    uint64_t taken = 0;
    // What has been heard by t; before the first frame, how far off it is
    // (below 0).
    auto truth = [&](double t) {
        double heard = (t - graph.device_seconds) * rate;  // the first buffer is taken at 0 s
        for (const Taken& buffer : buffers) {
            const double start = buffer.at + graph.device_seconds;
            if (t <= start) break;
            heard = static_cast<double>(buffer.first) + std::min<double>(quantum, (t - start) * rate);
        }
        return heard;
    };

    CycleTiming timing(rate);
    HeardClock clock(rate, 2.5 * cycle);
    uint64_t written = 0;
    int reports = 0;
    int checked = 0;
    // A gap is heard from when its cycle's buffer would have played until
    // the report after it has come.
    auto near = [&](const std::set<int>& cycles, double now) {
        return std::any_of(cycles.begin(), cycles.end(),
                           [&](int m) { return now >= m * cycle && now <= (m + 3) * cycle + graph.device_seconds; });
    };
    auto near_gap = [&](double now) { return near(graph.missed, now) || near(graph.stalled, now); };
    // The callback learns the state as the cycle began, even when it runs late.
    auto callback = [&](int k, const CycleTime& time) {
        if (const auto report = timing.cycle(time, written)) {
            ++reports;
            // Reports are exact; while a missed cycle's silence is still on
            // its way to the device they already count it, so they are then
            // behind what is heard, never ahead.
            EXPECT_LE(report->played, truth(time.seconds) + 1e-6) << graph.what << " at cycle " << k;
            if (!near_gap(time.seconds)) {
                EXPECT_NEAR(report->played, truth(time.seconds), 1e-6) << graph.what << " at cycle " << k;
            }
            clock.report(*report);
        }
        if (graph.unmoved.count(k)) {
            EXPECT_FALSE(timing.cycle(time, written)) << graph.what;
        }
        written += quantum;
        clock.handed_over(timing.reachable(written));
    };
    for (int k = 0; k < 200; ++k) {
        const double now = k * cycle;
        const bool late = graph.missed.count(k) > 0;
        const bool stalled = graph.stalled.count(k) > 0;
        CycleTime time;
        time.seconds = now;
        time.ticks = static_cast<uint64_t>(k) * quantum;
        time.tick_seconds = 1.0 / rate;
        time.delay = graph.device_seconds * rate;
        time.queued = static_cast<double>(written - taken);
        if (!late && !stalled) {
            callback(k, time);
            time.queued += quantum;  // the buffer it queued; the graph takes it now
        }
        if (!stalled && written > taken) {
            buffers.push_back({now, taken});
            taken += quantum;
        }
        if (late) callback(k, time);
        const bool gap = near_gap(now);
        for (int ms = 0; ms < 24; ++ms) {
            const double t = now + ms / 1000.0;
            if (t >= now + cycle) break;
            const double heard = static_cast<double>(clock.heard(t));
            const double truly = std::max(0.0, truth(t));
            // A callback too late for its cycle queues a buffer the graph
            // takes only at the next one: until that cycle's report the
            // clock may run up to that one cycle ahead.
            const double may_lead = near(graph.missed, now) ? quantum : 1.0;
            EXPECT_LE(heard, truly + may_lead) << graph.what << ": ahead of the device at " << t << " s";
            // Once under way, and away from a gap, the clock is on the line.
            if (k > 3 && !gap) {
                EXPECT_GE(heard, truly - 1) << graph.what << ": behind the device at " << t << " s";
                ++checked;
            }
        }
    }
    EXPECT_GT(reports, 150) << graph.what;
    EXPECT_GT(checked, 2000) << graph.what;
}

INSTANTIATE_TEST_SUITE_P(Graphs, GraphTest,
                         testing::Values(Graph{"a device playing each buffer in its cycle", 0, {}, {}, {}},
                                         Graph{"a device with 150 ms of its own buffer", 0.15, {}, {}, {}},
                                         Graph{"the program missing cycles", 0, {60, 120}, {}, {}},
                                         Graph{"a long latency and a missed cycle", 0.15, {90}, {}, {}},
                                         Graph{"the same cycle timed twice", 0, {}, {40, 41}, {}},
                                         Graph{"the graph standing still", 0, {}, {}, {50, 51, 52, 53, 150}},
                                         Graph{"a long latency and the graph standing still", 0.15, {}, {}, {70, 71}}),
                         [](const testing::TestParamInfo<Graph>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(CycleTiming, MissedCycleBreaksTheRun) {
    CycleTiming timing(rate);
    CycleTime time;
    time.tick_seconds = 1.0 / rate;
    uint64_t written = 0;
    std::vector<double> playing_for;
    for (int k = 0; k < 6; ++k) {
        time.seconds = k * cycle;
        time.ticks = static_cast<uint64_t>(k) * quantum;
        // Cycle 3 took nothing: what was queued stays queued.
        const uint64_t taken = static_cast<uint64_t>(k < 3 ? k : k - 1) * quantum;
        written = taken + quantum;
        time.queued = static_cast<double>(written - taken);
        playing_for.push_back(timing.cycle(time, written)->playing_for);
    }
    EXPECT_NEAR(playing_for[2], 2 * cycle, 1e-9);
    EXPECT_NEAR(playing_for[3], 0, 1e-9);  // no time played across the missed cycle
    EXPECT_NEAR(playing_for[5], 2 * cycle, 1e-9);
    EXPECT_NEAR(timing.cycle_seconds(), cycle, 1e-12);
}

}  // namespace
