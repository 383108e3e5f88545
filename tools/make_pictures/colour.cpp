/*
 * Converts colours designed with components 0..1 into the 6-bit palette entries the pictures use,
 * and fills ranges of a palette with them. fill_gradient and fill_loop both spread their entries
 * over a list of stops through sample_stops, which blends neighbouring stops with mix, and store
 * each result through to_rgb6. ramp_index then maps a brightness onto such a range, adding a Bayer
 * threshold so that neighbouring pixels alternate between adjacent entries.
 */
#include "colour.h"

#include <cmath>
#include <vector>

#include "detmath.h"

namespace pictures {

Colour hex(std::uint32_t rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0, static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
            static_cast<double>(rgb & 0xFF) / 255.0};
}

Colour mix(Colour a, Colour b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

Colour scaled(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Rgb6 to_rgb6(Colour c) {
    // Rounds to the nearest of 64 levels after clamping: 0.5 gives floor(32.0), which is 32.
    auto component = [](double v) { return static_cast<std::uint8_t>(std::floor(clamp01(v) * 63.0 + 0.5)); };
    return {component(c.r), component(c.g), component(c.b)};
}

namespace {

Colour sample_stops(const std::vector<Colour>& stops, double t) {
    // t = 1 lands exactly on the last stop; i + 1 then reaches the size, and the last stop is
    // returned unblended.
    const double pos = t * static_cast<double>(stops.size() - 1);
    const auto i = static_cast<std::size_t>(std::floor(pos));
    if (i + 1 >= stops.size()) {
        return stops.back();
    }
    return mix(stops[i], stops[i + 1], pos - static_cast<double>(i));
}

}  // namespace

void fill_gradient(Palette& palette, int first, int count, std::initializer_list<Colour> stops) {
    const std::vector<Colour> list(stops);
    for (int i = 0; i < count; ++i) {
        const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        palette[static_cast<std::size_t>(first + i)] = to_rgb6(sample_stops(list, t));
    }
}

void fill_loop(Palette& palette, int first, int count, std::initializer_list<Colour> stops) {
    std::vector<Colour> list(stops);
    list.push_back(list.front());
    for (int i = 0; i < count; ++i) {
        // Divides by count, not count - 1, so t stays below 1 and the last entry stops one step
        // short of the appended copy of the first stop.
        const double t = static_cast<double>(i) / static_cast<double>(count);
        palette[static_cast<std::size_t>(first + i)] = to_rgb6(sample_stops(list, t));
    }
}

double bayer_threshold(int x, int y) {
    static constexpr int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<double>(matrix[y & 3][x & 3]) + 0.5) / 16.0;
}

std::uint8_t ramp_index(double v, int first, int count, int x, int y) {
    // With count 8 and v 0.5, pos is 3.5 plus the threshold, so half the pixels of each 4x4 block
    // get entry 3 and half get entry 4.
    const double pos = clamp01(v) * static_cast<double>(count - 1) + bayer_threshold(x, y);
    int step = static_cast<int>(std::floor(pos));
    if (step > count - 1) {
        step = count - 1;
    }
    return static_cast<std::uint8_t>(first + step);
}

}  // namespace pictures
