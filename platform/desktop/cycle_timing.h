// PipeWire's time of each processing cycle turned into the heard clock's
// reports. The stream's process callback runs as a cycle begins
// (`seconds`, on the monotonic clock), before the graph takes the buffer it
// queues: by then the graph had taken everything queued to the stream but
// what is still queued; of that the resampler still holds `buffered`
// frames, and the next frame out takes `delay` ticks of the graph's clock
// to reach the device. So the frame heard at that moment is known exactly.
//
// A cycle in which the graph's clock ran on by clearly more than the
// stream gave in the same time is a gap (the program did not answer in
// time, and the graph played silence): the report says the stream has been
// playing for no time, so the clock starts again from it.
//
// Pure arithmetic: no PipeWire library.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop/heard_clock.h"

struct CycleTime {
    double seconds = 0;       // when the cycle began
    uint64_t ticks = 0;       // the graph's clock then
    double tick_seconds = 0;  // one tick of it
    double delay = 0;         // ticks until the next frame taken reaches the device
    double queued = 0;        // frames queued to the stream and not yet taken
    double buffered = 0;      // frames taken but still in the resampler
};

class CycleTiming {
public:
    explicit CycleTiming(int rate) : rate_(rate) {}

    // The stream (re)starts: the next cycle begins a new run.
    void restart() { timed_ = false; }
    // A cycle's time, `written` frames having been queued in all; nothing
    // when this cycle was reported already.
    std::optional<ServerReport> cycle(const CycleTime& time, uint64_t written);
    // The most of `written` frames that can have reached the device by the
    // next cycle: the graph takes nothing before its cycle comes, and what
    // it took is still on its way. (A buffer queued too late for its cycle
    // counts as taken until the next cycle says it was not: the clock can
    // then run up to that one cycle ahead of the device.)
    uint64_t reachable(uint64_t written) const;
    // The graph's cycle, from the last two cycles without a gap (0 until known).
    double cycle_seconds() const { return cycle_seconds_; }

    // The graph running on by this much more than the stream gave is a gap.
    static constexpr double gap_seconds = 0.002;

private:
    int rate_;
    bool timed_ = false;
    uint64_t last_ticks_ = 0;
    double last_taken_ = 0;
    double playing_for_ = 0;
    double on_the_way_ = 0;
    double cycle_seconds_ = 0;
};
