// The one rule for delivering music syncs.
#include "platform/pc/sync_delivery.h"

void take_heard_syncs(std::deque<TimedSync>& queued, uint64_t heard, std::vector<TimedSync>& due) {
    while (!queued.empty() && queued.front().sample < heard) {
        due.push_back(queued.front());
        queued.pop_front();
    }
}
