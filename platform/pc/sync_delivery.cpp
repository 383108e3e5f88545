// The one rule for delivering music syncs.
#include "platform/pc/sync_delivery.h"

#include "platform/display_clock.h"

uint64_t display_frame_of_sample(uint64_t sample, uint64_t rate) {
    // The last frame n whose first sample, samples_by_frame(n), is at most
    // `sample`: n * rate * denominator < (sample + 1) * numerator.
    const uint64_t per_frame = rate * display_rate_denominator;
    return ((sample + 1) * display_rate_numerator - 1) / per_frame;
}

void take_heard_syncs(std::deque<TimedSync>& queued, uint64_t heard, uint64_t rate, std::vector<TimedSync>& due) {
    if (queued.empty() || queued.front().sample >= heard || rate == 0) return;
    const uint64_t frame = display_frame_of_sample(queued.front().sample, rate);
    while (!queued.empty() && queued.front().sample < heard &&
           display_frame_of_sample(queued.front().sample, rate) == frame) {
        due.push_back(queued.front());
        queued.pop_front();
    }
}
