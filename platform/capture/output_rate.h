// The video's frame rate and which display frames it shows. The display
// runs at 125875/1796 Hz (about 70.086); a video at a lower whole rate
// shows, at each of its instants, the display frame showing then.
//
// Output frame k is at k / fps seconds from the start of the first display
// frame captured, so it shows display frame floor(k * 125875 / (fps * 1796))
// counted from there. At 60 fps that drops one display frame in about
// seven, spread evenly, and the same ones every run; the sound is not
// touched, and the picture stays in step with it.
#pragma once

#include <cstdint>

#include "platform/display_clock.h"

// fps 0: the display's own rate, every frame shown once.
struct OutputRate {
    int fps = 0;

    bool native() const { return fps == 0; }
    // The display frame, counted from the first captured, that output
    // frame k shows.
    uint64_t display_frame_of(uint64_t k) const;
    // How many output frames fall within the first `display_frames`
    // display frames: the video's length for a capture of that many.
    uint64_t frames_within(uint64_t display_frames) const;
    // How many times display frame `n` (counted from the first captured)
    // goes into the video: 0 when it is dropped, else 1.
    uint64_t copies_of(uint64_t n) const { return frames_within(n + 1) - frames_within(n); }
};
