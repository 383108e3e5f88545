// The heard clock over SDL audio's requests for more.
#include "platform/desktop/playback_clock.h"

#include <algorithm>
#include <cmath>

void PlaybackClock::reset() {
    handed_ = 0;
    // Until the next handover, heard returns 0.
    anchored_ = false;
}

double PlaybackClock::extrapolate(double seconds) const {
    // Times before the anchor count as the anchor itself. Example: anchor at -2048 frames at 1.0
    // s, at 44100 Hz, gives 2362 at 1.1 s.
    return anchor_frames_ + std::max(0.0, seconds - anchor_seconds_) * rate_;
}

void PlaybackClock::handed_over(uint64_t handed, double seconds) {
    handed_ = handed;
    // Example: 1024-frame buffers and 4096 handed give bound 2048. A later extrapolation below
    // 2048 is pulled up to it. One above 2560 (half a buffer over) is pulled back to it.
    const double bound = static_cast<double>(handed) - static_cast<double>(buffers_queued * buffer_);
    const bool ahead_too_far = anchored_ && extrapolate(seconds) - bound > static_cast<double>(buffer_) / 2;
    if (!anchored_ || bound > extrapolate(seconds) || ahead_too_far) {
        anchor_frames_ = bound;
        anchor_seconds_ = seconds;
        anchored_ = true;
    }
}

uint64_t PlaybackClock::heard(double seconds) const {
    if (!anchored_) return 0;
    const double frames = std::floor(extrapolate(seconds));
    // Before the first frame is heard the line lies below 0.
    if (frames <= 0) return 0;
    return std::min(handed_, static_cast<uint64_t>(frames));
}
