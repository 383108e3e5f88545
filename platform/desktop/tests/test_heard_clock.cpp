// The heard clock against scripted sound servers: its answer alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/heard_clock.h"

namespace {

constexpr int rate = 44100;
constexpr double report_every = 0.010;
constexpr double run_on_limit = 0.025;
constexpr double display_frame = 800.0 * 449.0 / 25.175e6;

// A stretch of a scripted sound server's life.
enum class Device {
    plays,            // consumes the stream at `speed` times the rate, 20 ms ahead of what is heard
    stalls,           // stops moving but still says it plays (a device that hangs)
    underruns,        // has played the last it took and says the stream ran dry
    drains,           // the stream ran dry and says so, but the device plays out the 20 ms it took
    suspends,         // stops with what it took unplayed and says it is suspended
    stops_answering,  // moves on, but no timing reports arrive
    starves           // the whole server stops a while: no moves, no reports, no time played
};

struct Stretch {
    double until;  // seconds
    Device device;
};

struct Script {
    const char* what;
    std::vector<Stretch> stretches;
    double speed = 1.0;            // device clock against the steady clock
    double client_stops_at = 1e9;  // the program stops handing over frames then
    int cycle_ms = 0;              // > 0: each report gives the position at the start of the server's current
                                   // processing cycle of this length, as PipeWire's does
    // Without reports the clock runs on for its limit: it may be that far
    // ahead of a device that stopped meanwhile, but no further.
    double may_run_ahead = 0;
};

// Runs a script millisecond by millisecond: the device's true position, a
// report every 10 ms, the program keeping 40 ms handed over ahead of the
// device, and the clock asked at every step.
class ScriptedServer {
public:
    explicit ScriptedServer(const Script& script) : script_(script) {}

    Device device_at(double t) const {
        for (const Stretch& stretch : script_.stretches)
            if (t < stretch.until) return stretch.device;
        return Device::plays;
    }

    void run(const std::function<void(double t, double truth, uint64_t handed, uint64_t heard, Device)>& check) {
        HeardClock clock(rate, run_on_limit);
        std::vector<double> truth_at_ms;
        double truth = 0;
        uint64_t handed = 0;
        double next_report = 0;
        double played_for = 0;  // the device has played this long without a break
        double taken = 0;       // what the server has taken from the stream
        for (int ms = 0; ms < 6000; ++ms) {
            const double t = ms / 1000.0;
            truth_at_ms.push_back(truth);
            const Device device = device_at(t);
            if (t < script_.client_stops_at) handed = static_cast<uint64_t>(truth) + rate * 40 / 1000;
            clock.handed_over(handed);
            const bool flows = device == Device::plays || device == Device::stops_answering;
            const bool moves = flows || (device == Device::drains && truth < taken);
            if (flows) taken = std::min<double>(static_cast<double>(handed), truth + 0.02 * rate);
            if (device == Device::underruns) taken = truth;
            if (flows) played_for += 0.001;
            if (!flows && device != Device::starves) played_for = 0;
            if (t >= next_report) {
                next_report += report_every;
                const int cycle_start = script_.cycle_ms > 0 ? ms / script_.cycle_ms * script_.cycle_ms : ms;
                const bool says_playing = flows || device == Device::stalls || device == Device::suspends;
                if (device != Device::stops_answering && device != Device::starves)
                    clock.report({truth_at_ms[static_cast<size_t>(cycle_start)], t, says_playing, played_for, taken,
                                  device == Device::suspends});
            }
            check(t, truth, handed, clock.heard(t), device);
            if (moves) truth = std::min({static_cast<double>(handed), taken, truth + script_.speed * rate / 1000.0});
        }
    }

private:
    Script script_;
};

// Never ahead of what was handed over, never backwards, never ahead of the
// device by more than a report interval and a processing cycle (a stall that
// starts just after a report cannot be told from a cycle's lag sooner),
// close to exact while the device plays steadily, and within one display
// frame of the truth soon after every change.
TEST(HeardClock, FollowsAScriptedServerThroughStallsUnderrunsAndSilence) {
    const Script scripts[] = {
        {"steady playing", {}},
        {"a device 0.5% slower than the steady clock", {}, 0.995},
        {"a device 0.5% faster than the steady clock", {}, 1.005},
        {"a device that hangs for two seconds but says it plays", {{1.0, Device::plays}, {3.0, Device::stalls}}},
        {"an underrun reported by the server", {{1.0, Device::plays}, {1.8, Device::underruns}}},
        {"a stream that ran dry while the device plays out its buffer", {{1.0, Device::plays}, {1.8, Device::drains}}},
        {"a suspended device", {{1.0, Device::plays}, {1.8, Device::suspends}}},
        {"a server starved for 60 ms", {{1.0, Device::plays}, {1.06, Device::starves}}, 1.0, 1e9, 0, run_on_limit},
        {"a server starved for 60 ms, reporting from 11 ms cycles",
         {{1.0, Device::plays}, {1.06, Device::starves}},
         1.0,
         1e9,
         11,
         run_on_limit},
        {"an underrun between two reports", {{1.002, Device::plays}, {1.008, Device::underruns}}},
        {"a server that stops answering for a second", {{1.0, Device::plays}, {2.0, Device::stops_answering}}},
        {"the program stops handing over frames", {}, 1.0, 2.0},
        {"reports from 11 ms processing cycles", {}, 1.0, 1e9, 11},
        {"reports from 43 ms processing cycles", {}, 1.0, 1e9, 43},
        {"a device that hangs, reported from 11 ms cycles",
         {{1.0, Device::plays}, {3.0, Device::stalls}},
         1.0,
         1e9,
         11},
        {"an underrun, reported from 11 ms cycles", {{1.0, Device::plays}, {1.8, Device::underruns}}, 1.0, 1e9, 11},
        {"an underrun between two reports from 11 ms cycles",
         {{1.002, Device::plays}, {1.008, Device::underruns}},
         1.0,
         1e9,
         11},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        ScriptedServer server(script);
        const double cycle = script.cycle_ms / 1000.0;
        // How long after a change the reports show it: two report
        // intervals, a processing cycle and, for a hang, the time it takes
        // to tell one from a long cycle.
        const double settle = 2 * report_every + cycle + std::max(0.03, 1.5 * (cycle + report_every)) + 0.002;
        uint64_t previous = 0;
        double changed_at = 0;
        Device previous_device = Device::plays;
        int failures = 0;
        server.run([&](double t, double truth, uint64_t handed, uint64_t heard, Device device) {
            if (device != previous_device) changed_at = t;
            previous_device = device;
            const bool settled = t - changed_at > settle;
            const double ahead = (static_cast<double>(heard) - truth) / rate;
            const double drift = std::abs(script.speed - 1) * HeardClock::history_seconds;
            bool ok = heard <= handed && heard >= previous;
            ok = ok && ahead <= std::max(report_every + cycle, script.may_run_ahead) + drift + 1.0 / rate;
            // Playing steadily, the clock is exact to a frame plus the drift
            // over its history, and with cycles at most a cycle behind.
            if (settled && device == Device::plays)
                ok = ok && ahead <= drift + 2.0 / rate && ahead > -(cycle > 0 ? cycle : 0.0001) - drift;
            // Once the reports have shown a stall, the clock stands still.
            if (settled && (device == Device::stalls || device == Device::underruns || device == Device::suspends))
                ok = ok && heard == previous;
            // Whatever happens, it is never more than a display frame behind
            // once the reports have caught up.
            if (settled && device != Device::stops_answering && device != Device::starves)
                ok = ok && ahead > -display_frame;
            if (!ok && ++failures <= 5)
                ADD_FAILURE() << "at " << t << " s: heard " << heard << ", truth " << truth << ", handed " << handed
                              << ", previous " << previous;
            previous = heard;
        });
    }
}

// The same stalls seen from the show: the clock holds still through a stall
// and a sync waits for its frame to be heard, where a clock that runs on
// from the last report would deliver it seconds early.
TEST(HeardClock, HoldsStillWhileTheDeviceStalls) {
    struct Case {
        const char* what;
        bool says_playing;
        uint64_t held;
    };
    // An underrun is said at once; a hang shows only once the position has
    // stood still clearly longer than between moves (15 ms here), and until
    // then the clock runs on.
    for (const Case& stall : {Case{"device hangs", true, 45202}, Case{"underrun", false, 44893}}) {
        SCOPED_TRACE(stall.what);
        HeardClock clock(rate, run_on_limit);
        clock.handed_over(10 * rate);
        for (int i = 0; i <= 10; ++i) clock.report({44100 - (10 - i) * 441.0, 1.0 - (10 - i) * 0.01, true});
        EXPECT_EQ(clock.heard(1.005), 44320u);
        // The device stops at 1.01 s.
        clock.report({44541, 1.01, true});
        EXPECT_EQ(clock.heard(1.018), 44893u);
        for (int i = 2; i < 200; ++i) {
            const double t = 1.0 + i * 0.01;
            clock.report({44541, t, stall.says_playing, stall.says_playing ? 1.0 : 0.0, 44541});
            ASSERT_EQ(clock.heard(t + 0.005), stall.held) << "at " << t;
            if (!stall.says_playing || t > 1.025) {
                ASSERT_TRUE(clock.holding()) << "at " << t;
            }
        }
        // It plays again from 3.0 s: a sync at frame 45300 is heard at 3.0172 s.
        clock.report({44541 + 0.002 * rate, 3.002, true});
        EXPECT_FALSE(clock.holding());
        clock.report({44541 + 0.012 * rate, 3.012, true});
        EXPECT_LT(clock.heard(3.017), 45300u);
        EXPECT_GE(clock.heard(3.018), 45300u);
    }
}

TEST(HeardClock, RunsOnOnlyAsFarAsHandedOverAndForAShortWhile) {
    HeardClock clock(rate, run_on_limit);
    clock.handed_over(1300);
    EXPECT_EQ(clock.heard(10.0), 0u) << "nothing before the first report";
    clock.report({1000, 1.0, true});
    EXPECT_EQ(clock.heard(1.0), 1000u);
    EXPECT_EQ(clock.heard(1.005), 1220u);
    EXPECT_EQ(clock.heard(1.5), 1300u) << "not past what was handed over";
    // Without a newer report it runs on for 25 ms, then waits.
    clock.handed_over(100000);
    EXPECT_EQ(clock.heard(2.0), 2102u);
    // A stream that has run dry runs on only to what the server took.
    clock.reset();
    clock.handed_over(8192);
    clock.report({-300, 2.0, false, 0, 300});
    EXPECT_EQ(clock.heard(2.0), 0u);
    EXPECT_NEAR(double(clock.heard(2.01)), 141, 1);
    EXPECT_EQ(clock.heard(2.5), 300u);
}

}  // namespace
