// Sync commands are rendered ahead of what is heard: they wait here, stamped
// with their output sample, until the playback clock says that sample has
// reached the speakers.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/music/music_engine.h"

class SyncSchedule {
public:
    // Appends syncs in the order the music engine gave them (delivery order).
    void add(const std::vector<TimedSync>& syncs);
    // Moves every sync whose sample is among the first `heard` frames to the
    // end of `due`, keeping their order. Later syncs stay queued.
    void take_due(uint64_t heard, std::vector<TimedSync>& due);
    void clear();
    size_t pending() const { return queue_.size(); }

private:
    std::deque<TimedSync> queue_;
};
