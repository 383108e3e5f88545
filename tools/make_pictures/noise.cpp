/*
 * Tileable value noise: a hash gives each lattice point a fixed value from its coordinates and
 * seed, lattice_noise blends the four points around a position with eased weights, and
 * fractal_noise sums several such layers.
 */
#include "noise.h"

#include <cmath>

namespace pictures {

namespace {

// Mixes both coordinates into the seed with multiplies and xor-shifts, then keeps the top 24 bits
// and divides by 2^24 - 1, so the result lies in 0..1 inclusive.
double lattice_value(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed;
    h ^= static_cast<std::uint32_t>(x) * 0x8DA6B343u;
    h ^= static_cast<std::uint32_t>(y) * 0xD8163841u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<double>(h >> 8) / 16777215.0;
}

// A modulo that stays non-negative, so wrap(-1, 8) is 7 and not -1; period must be positive.
int wrap(int v, int period) { return ((v % period) + period) % period; }

// Quintic ease that is 0 at 0 and 1 at 1 and flat at both ends, so neighbouring cells join without
// creases.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

}  // namespace

double lattice_noise(double x, double y, std::uint32_t seed, int period_x, int period_y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const double tx = fade(x - fx);
    const double ty = fade(y - fy);
    const int xa = wrap(x0, period_x), xb = wrap(x0 + 1, period_x);
    const int ya = wrap(y0, period_y), yb = wrap(y0 + 1, period_y);
    const double top = lattice_value(xa, ya, seed) + (lattice_value(xb, ya, seed) - lattice_value(xa, ya, seed)) * tx;
    const double bottom =
        lattice_value(xa, yb, seed) + (lattice_value(xb, yb, seed) - lattice_value(xa, yb, seed)) * tx;
    return top + (bottom - top) * ty;
}

double fractal_noise(double x, double y, std::uint32_t seed, int period_x, int period_y, int octaves) {
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += lattice_noise(x, y, seed + static_cast<std::uint32_t>(i) * 7919u, period_x, period_y) * weight;
        total += weight;
        x *= 2.0;
        y *= 2.0;
        period_x *= 2;
        period_y *= 2;
        weight *= 0.5;
    }
    // Dividing by the summed weights keeps the result in 0..1; three octaves weigh 0.5 + 0.25 +
    // 0.125 = 0.875 in all.
    return sum / total;
}

}  // namespace pictures
