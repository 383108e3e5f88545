// When each row of a module starts, following its speed and tempo changes and pattern delays.
#pragma once

#include "tools/make_music/xm_module.h"

namespace music {

// Seconds from the start of the song to the first tick of the given row.
double seconds_at(const xm::Module& module, int order, int row);

// Length of one pass through the order list, in seconds.
double song_seconds(const xm::Module& module);

}  // namespace music
