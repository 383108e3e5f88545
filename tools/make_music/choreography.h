// Where the sync commands go and what each one tells the show.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/make_music/song.h"

namespace music {

// A sync command: pattern counted from the start of the scene's section, the row, the value, and why it is there.
struct Cue {
    int pattern;
    int row;
    std::uint8_t value;
    const char* why;
};

// The cues a scene receives, in time order. A scene's last cue is the one that ends it; it sits on
// the first row of the next section, except the tunnel's, which sits on the song's last row.
std::span<const Cue> cues_for(Scene scene);

// A cue placed in the song.
struct PlacedCue {
    Scene scene;
    int pattern;  // absolute pattern number (= order position)
    int row;
    std::uint8_t value;
    const char* why;
};

// Every cue of one cycle of the show, in song order.
std::vector<PlacedCue> placed_cues();

}  // namespace music
