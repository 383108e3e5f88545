// Which display frames a video at a lower whole frame rate shows.
#include "platform/capture/output_rate.h"

uint64_t OutputRate::display_frame_of(uint64_t k) const {
    if (native()) return k;
    return k * display_rate_numerator / (static_cast<uint64_t>(fps) * display_rate_denominator);
}

// Output frame k lies within the first n display frames when its instant
// k / fps comes before their end, n * 1796 / 125875 seconds: when
// k * 125875 < n * fps * 1796. That holds for k = 0 up to
// ceil(n * fps * 1796 / 125875) - 1.
uint64_t OutputRate::frames_within(uint64_t display_frames) const {
    if (native()) return display_frames;
    const uint64_t scaled = display_frames * static_cast<uint64_t>(fps) * display_rate_denominator;
    return (scaled + display_rate_numerator - 1) / display_rate_numerator;
}
