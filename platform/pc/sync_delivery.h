// When a music sync reaches the program: the syncs are mixed ahead of what
// is heard and wait, stamped with their stream sample, until the device's
// clock says that sample is heard.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound_format.h"

// The display frame of a stream at `rate` samples a second that holds
// sample `sample`.
uint64_t display_frame_of_sample(uint64_t sample, uint64_t rate);

// Moves the syncs of one display frame from the front of `queued` (in the
// order they were mixed: song order, and channel order within a row) to the
// end of `due`, when their samples are among the first `heard` samples of
// the stream at `rate` samples a second. The rest stay queued.
// One display frame's syncs at most a call, so that the program sees each
// frame's syncs in a frame of its own whatever the clock does: a clock that
// runs late, stalls or jumps over a gap hands over what it passed one frame
// at a time, and a clock that jumps back delivers nothing again: what was
// delivered is gone.
void take_heard_syncs(std::deque<TimedSync>& queued, uint64_t heard, uint64_t rate, std::vector<TimedSync>& due);
