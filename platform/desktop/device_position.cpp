// Turning a device's position clock into a heard clock's report.
#include "platform/desktop/device_position.h"

double frames_played(uint64_t position, uint64_t frequency, int rate) {
    if (frequency == 0) return 0;
    // Whole seconds first, so that position * rate cannot overflow.
    const uint64_t seconds = position / frequency;
    const uint64_t rest = position % frequency;
    return static_cast<double>(seconds) * rate +
           static_cast<double>(rest) * static_cast<double>(rate) / static_cast<double>(frequency);
}

double steady_seconds_of(uint64_t counter_100ns, const ClockPair& now) {
    // The difference first: both counts are large, their difference small.
    const double since = (static_cast<double>(static_cast<int64_t>(counter_100ns - now.counter_100ns))) * 1e-7;
    return now.steady_seconds + since;
}

ServerReport device_report(const DevicePosition& position, const ClockPair& now, int rate, uint64_t taken,
                           bool playing) {
    ServerReport report{frames_played(position.position, position.frequency, rate),
                        steady_seconds_of(position.counter_100ns, now), playing};
    report.taken = static_cast<double>(taken);
    return report;
}
