// The picture and the two palettes of the window probe, shared with the
// test that checks its screenshots.
#pragma once

#include <cstdint>

// Colour 1 + x / 80 + 4 * (y / 100) at pixel (x, y).
inline void probe_picture(uint8_t* pixels) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>(1 + x / 80 + 4 * (y / 100));
}

// Entries 1 to 8 differ in every component between the two palettes and
// from each other; the rest is black.
constexpr uint8_t probe_palette_a[768] = {
    0, 0, 0, 63, 0, 0, 0, 63, 0, 0, 0, 63, 63, 63, 0, 63, 0, 63, 0, 63, 63, 32, 16, 8, 8, 40, 24,
};
constexpr uint8_t probe_palette_b[768] = {
    0, 0, 0, 10, 50, 30, 50, 10, 30, 30, 30, 10, 1, 20, 55, 20, 55, 1, 55, 1, 20, 5, 60, 45, 45, 5, 60,
};
