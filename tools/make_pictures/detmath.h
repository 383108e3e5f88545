#pragma once

#include <cmath>
#include <cstdint>

// Maths that gives the same bits on every machine: only IEEE basic operations
// (+ - * / sqrt floor), never the C library's transcendental functions, whose
// last bits differ between library versions and processors.
namespace pictures {

inline constexpr double pi = 3.14159265358979323846;

// sin(2 pi turns), by folding into [-1/4, 1/4] turn and a Taylor series
// that is exact to double precision there.
inline double sin_turns(double turns) {
    double t = turns - std::floor(turns);
    if (t > 0.75) {
        t -= 1.0;
    } else if (t > 0.25) {
        t = 0.5 - t;
    }
    const double x = t * (2.0 * pi);
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; ++n) {
        term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

inline double cos_turns(double turns) { return sin_turns(turns + 0.25); }

inline double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

inline double smoothstep(double edge0, double edge1, double v) {
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A small fixed-seed generator (xorshift32) so that scattered details such as
// stars land on the same pixels on every run.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }

    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

}  // namespace pictures
