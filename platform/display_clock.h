// The emulated display's clock in whole numbers, for the hosts that run on
// it virtually or count its frames from the sound: the adapter's 70.086 Hz
// refresh, 25175000 / (800 * 449) = 125875 / 1796 frames per second, and the
// sound samples that belong to each frame.
#pragma once

#include <cstdint>
#include <numeric>

#include "platform/machine.h"

constexpr uint64_t display_rate_numerator = vga_dot_clock_hz / std::gcd(vga_dot_clock_hz, vga_dots_per_frame);
constexpr uint64_t display_rate_denominator = vga_dots_per_frame / std::gcd(vga_dot_clock_hz, vga_dots_per_frame);
static_assert(display_rate_numerator == 125875 && display_rate_denominator == 1796);

// Sound sample frames made by the end of display frame n.
constexpr uint64_t samples_by_frame(uint64_t n, uint64_t rate) {
    return n * rate * display_rate_denominator / display_rate_numerator;
}
