// When a music sync reaches the program: the syncs are mixed ahead of what
// is heard and wait, stamped with their stream sample, until the device's
// clock says that sample is heard.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound_format.h"

// Moves every sync whose sample is among the first `heard` samples of the
// stream from the front of `queued` (in the order they were mixed: song
// order, and channel order within a row) to the end of `due`. The rest stay
// queued. A clock that runs late or stalls delivers them later, a gap
// delivers all that it passed at once in their order, and a clock that
// jumps back delivers nothing again: what was delivered is gone.
void take_heard_syncs(std::deque<TimedSync>& queued, uint64_t heard, std::vector<TimedSync>& due);
