/*
 * Holds rendered syncs in a deque, in the order they arrived, and hands out from the front those
 * the playback clock has passed.
 */
#include "platform/desktop/sync_schedule.h"

void SyncSchedule::add(const std::vector<TimedSync>& syncs) { queue_.insert(queue_.end(), syncs.begin(), syncs.end()); }

void SyncSchedule::take_due(uint64_t heard, std::vector<TimedSync>& due) {
    // The test is strictly less than, so a sync stamped at sample 100 is due once `heard` reaches
    // 101, when frames 0 to 100 have played.
    while (!queue_.empty() && queue_.front().sample < heard) {
        due.push_back(queue_.front());
        queue_.pop_front();
    }
}

void SyncSchedule::clear() { queue_.clear(); }
