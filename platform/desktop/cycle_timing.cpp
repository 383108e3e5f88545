// Turning each PipeWire cycle's timing into a report for the heard clock.
#include "platform/desktop/cycle_timing.h"

#include <algorithm>
#include <cmath>

std::optional<ServerReport> CycleTiming::cycle(const CycleTime& time, uint64_t written) {
    // The same graph tick as last time means this cycle was reported already.
    if (timed_ && time.ticks == last_ticks_) return std::nullopt;
    // The frames the graph has taken are all those written less those still queued.
    const double taken = static_cast<double>(written) - time.queued;
    // The delay in ticks becomes frames (ticks × tick seconds × rate), plus the resampler's
    // frames. The frame heard now is taken minus this.
    on_the_way_ = time.delay * time.tick_seconds * rate_ + time.buffered;
    if (!timed_) {
        playing_for_ = taken / rate_;
    } else {
        const double graph = static_cast<double>(time.ticks - last_ticks_) * time.tick_seconds;
        const double given = (taken - last_taken_) / rate_;
        // For example, if the graph ran 0.0213 s while only 0.0106 s of stream was given, that is
        // a gap. The run restarts from zero, and the gap's length is not kept as the cycle.
        if (given + gap_seconds < graph) {
            playing_for_ = 0;
        } else {
            cycle_seconds_ = graph;
        }
        playing_for_ += given;
    }
    timed_ = true;
    last_ticks_ = time.ticks;
    last_taken_ = taken;
    return ServerReport{taken - on_the_way_, time.seconds, true, playing_for_, taken, false};
}

uint64_t CycleTiming::reachable(uint64_t written) const {
    // Rounded up so that partly delivered frames never count as reachable, and clamped at zero.
    const double on_the_way = std::ceil(std::max(0.0, on_the_way_));
    return static_cast<uint64_t>(std::max(0.0, static_cast<double>(written) - on_the_way));
}
