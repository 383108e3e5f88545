// The two plasma textures. Both are sums of sine waves whose periods divide
// the texture size, so each repeats seamlessly in both directions, and both
// are read through palettes that loop, so their values may wrap around.
#include "plasma.h"

#include <cmath>

#include "detmath.h"
#include "pictures.h"

namespace pictures {

namespace {

// Fractional part: the position around a looping palette.
double cycle(double v) { return v - std::floor(v); }

}  // namespace

std::vector<std::uint8_t> make_small_plasma() {
    constexpr int size = 128;
    std::vector<std::uint8_t> bytes(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size;
            const double v = static_cast<double>(y) / size;
            const double wave = sin_turns(u + 0.15 * sin_turns(2.0 * v)) + sin_turns(2.0 * v + 0.3) +
                                0.7 * sin_turns(u + v + 0.2 * sin_turns(3.0 * u)) + 0.5 * sin_turns(2.0 * u - 3.0 * v);
            const double t = cycle(wave * 0.42 + 2.0 * u + 0.5);
            bytes[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(std::floor(t * 256.0));
        }
    }
    return bytes;
}

std::vector<std::uint8_t> make_tunnel_plasma() {
    // Rows run along the tunnel, columns around it (256 to a full turn).
    constexpr int size = 256;
    std::vector<std::uint8_t> bytes(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double around = static_cast<double>(x) / size;
            const double along = static_cast<double>(y) / size;
            // Few, slow waves: neighbouring texels differ by a small step, so
            // the walls stay smooth where the rim magnifies them and do not
            // break into noise where the centre crowds many texels into a
            // pixel. The palette turns twice along the tunnel and once around
            // it, so its bands wind as a spiral: every ring of the wall holds
            // the whole loop of colours, and the screen's mean brightness
            // stays steady as the bands fly past instead of pulsing.
            const double wave = 0.9 * sin_turns(3.0 * around + 0.5 * sin_turns(2.0 * along)) +
                                0.8 * sin_turns(2.0 * along + 0.2 * sin_turns(4.0 * around)) +
                                0.4 * sin_turns(4.0 * around - 3.0 * along);
            const double t = cycle(wave * 0.22 + 2.0 * along + around);
            // 255 steps around the loop of entries 0..63 and 65..255.
            int index = static_cast<int>(std::floor(t * 255.0));
            if (index >= tunnel_mask_colour) {
                ++index;
            }
            bytes[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(index);
        }
    }
    return bytes;
}

}  // namespace pictures
