#pragma once

#include <cstdint>
#include <initializer_list>

#include "picture.h"

namespace pictures {

// A run of palette entries that forms one gradient, darkest first.
struct Ramp {
    int first = 0;
    int count = 1;

    constexpr int last() const { return first + count - 1; }
};

// A colour with components 0..1, used while designing palettes.
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// 0xRRGGBB with 8-bit components.
Colour hex(std::uint32_t rgb);

Colour mix(Colour a, Colour b, double t);

Colour scaled(Colour c, double k);

Rgb6 to_rgb6(Colour c);

// Fills entries first..first+count-1 with a gradient through `stops`, spread
// evenly from the first entry (first stop) to the last entry (last stop).
void fill_gradient(Palette& palette, int first, int count, std::initializer_list<Colour> stops);

// Fills entries first..first+count-1 with a closed loop through `stops`: the
// colour after the last entry is the first stop again, so rotating the range
// by one place at a time never shows a seam.
void fill_loop(Palette& palette, int first, int count, std::initializer_list<Colour> stops);

// A 4x4 ordered-dither threshold for pixel (x, y), in (0, 1).
double bayer_threshold(int x, int y);

// Picks an entry of the ramp first..first+count-1 for a brightness v in 0..1,
// dithering between neighbouring entries so smooth gradients stay smooth.
std::uint8_t ramp_index(double v, int first, int count, int x, int y);
inline std::uint8_t ramp_index(double v, Ramp ramp, int x, int y) {
    return ramp_index(v, ramp.first, ramp.count, x, y);
}

}  // namespace pictures
