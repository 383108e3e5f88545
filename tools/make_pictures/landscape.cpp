// The still picture: a moonlit lake under a starry sky, mountains behind,
// pines on the near shore, all mirrored in rippling water.
#include <algorithm>
#include <cmath>
#include <vector>

#include "colour.h"
#include "crater.h"
#include "detmath.h"
#include "lettering.h"
#include "noise.h"
#include "pictures.h"

namespace pictures {

namespace {

constexpr Ramp sky{1, 72};
constexpr Ramp moon{73, 32};
constexpr Ramp star{105, 16};
constexpr Ramp peaks{121, 32};
constexpr Ramp hills{153, 32};
constexpr Ramp pines{185, 16};
constexpr Ramp signature{201, 16};

constexpr double horizon = 138.0;
constexpr double moon_x = 238.0;
constexpr double moon_y = 46.0;
constexpr double moon_r = 19.0;

Palette make_palette() {
    Palette p{};
    fill_gradient(
        p, sky.first, sky.count,
        {hex(0x010208), hex(0x040a20), hex(0x0a1840), hex(0x182c5c), hex(0x2e4878), hex(0x56709a), hex(0x98aac4)});
    fill_gradient(p, moon.first, moon.count, {hex(0x6c7490), hex(0xc4c8d8), hex(0xf4f2ea), hex(0xfffff8)});
    fill_gradient(p, star.first, star.count, {hex(0x202848), hex(0x9098c0), hex(0xffffff)});
    fill_gradient(p, peaks.first, peaks.count,
                  {hex(0x03061a), hex(0x0e1834), hex(0x222f54), hex(0x46587e), hex(0x8898b8), hex(0xd4dcec)});
    fill_gradient(p, hills.first, hills.count, {hex(0x000104), hex(0x040a14), hex(0x0c1828), hex(0x223450)});
    fill_gradient(p, pines.first, pines.count, {hex(0x000000), hex(0x020806), hex(0x0a1a18), hex(0x1c3434)});
    fill_gradient(p, signature.first, signature.count, {hex(0x101828), hex(0x708098), hex(0xc8d0e0)});
    return p;
}

struct Shade {
    Ramp ramp;
    double v;
};

double moon_distance(double x, double y) {
    return std::sqrt((x - moon_x) * (x - moon_x) + (y - moon_y) * (y - moon_y));
}

// Closeness, 1 on its line and falling off to either side, to the band of
// the galaxy that crosses the sky from the upper left toward the right.
double galaxy_band(double x, double y) {
    const double across = (y - 14.0 - 0.32 * x) / 26.0;
    const double q = 1.0 / (1.0 + across * across);
    return q * q;
}

double sky_brightness(double x, double y) {
    const double h = clamp01(y / horizon);
    const double d = moon_distance(x, y);
    const double glow = 0.5 * (30.0 * 30.0) / (d * d + 30.0 * 30.0);
    // The galaxy's faint haze, patchy, fading toward the moon.
    const double haze =
        galaxy_band(x, y) * fractal_noise(x / 18.0, y / 12.0, 211u, 4096, 4096, 3) * clamp01((d - 40.0) / 60.0);
    return clamp01(0.04 + 0.5 * h * h * h + glow + 0.12 * haze);
}

// A mountain range as overlapping peaks, each with a face turned to the
// moon (right) and one in shadow, split along a slanting spine. Each peak
// falls more steeply on one side than the other, and some have a rounded
// shoulder instead of a sharp summit.
struct Peak {
    double x, height, slope, lean;
    double steeper_left;  // the left flank's slope over the right's
    double round;         // width of a rounded summit, 0 for a sharp one
};

struct Range {
    std::vector<Peak> peaks;
    double base;      // brightness of the shadowed faces
    double contrast;  // extra brightness of the lit faces
    std::uint32_t seed;
};

Range make_range(std::uint32_t seed, int count, double low, double high, double base, double contrast) {
    Range r{{}, base, contrast, seed};
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const double x = (i + 0.2 + 0.6 * rng.unit()) * (Picture::width + 60.0) / count - 30.0;
        // Heights spread unevenly: most peaks low, a few tall.
        const double u = rng.unit();
        const double height = low + (high - low) * u * u;
        const double slope = 0.45 + 0.6 * rng.unit();
        const double lean = -0.35 + 0.7 * rng.unit();
        const double steeper_left = 0.6 + 0.9 * rng.unit();
        const double round = rng.unit() < 0.35 ? 6.0 + 10.0 * rng.unit() : 0.0;
        r.peaks.push_back({x, height, slope, lean, steeper_left, round});
    }
    return r;
}

// The far range, with one summit standing well above the rest, left of
// the moon, so the skyline has a centre.
const Range& back_range() {
    static const Range r = [] {
        Range range = make_range(0xBAC4u, 8, 34.0, 74.0, 0.2, 0.3);
        range.peaks.push_back({150.0, 94.0, 0.95, 0.12, 1.3, 0.0});
        return range;
    }();
    return r;
}

const Range& front_range() {
    static const Range r = make_range(0xF407u, 7, 20.0, 46.0, 0.07, 0.42);
    return r;
}

// Height above the horizon of a range at column x, and which peak makes it.
double range_height(const Range& r, double x, const Peak** top_peak) {
    double best = -1e9;
    for (const Peak& p : r.peaks) {
        const double dx = x - p.x;
        const double flank = p.slope * (dx < 0.0 ? p.steeper_left : 1.0);
        // A rounded summit: the flank eases into a curve across its width.
        const double run = std::fabs(dx);
        const double fall = p.round > 0.0 && run < p.round ? run * run / (2.0 * p.round) : run - p.round / 2.0;
        const double h = p.height - flank * (p.round > 0.0 ? fall : run);
        if (h > best) {
            best = h;
            *top_peak = &p;
        }
    }
    const double jag = 7.0 * (fractal_noise(x / 9.0, 0.5, r.seed, 4096, 4096, 3) - 0.5);
    return best + jag;
}

// Brightness of a range at (x, y), or a negative value above its ridge.
double range_brightness(const Range& r, double x, double y) {
    const Peak* peak = nullptr;
    const double top = horizon - range_height(r, x, &peak);
    if (y < top) {
        return -1.0;
    }
    const double below_peak = y - (horizon - peak->height);
    const double spine =
        peak->x + below_peak * peak->lean + 6.0 * (fractal_noise(x / 14.0, y / 14.0, r.seed + 5u, 4096, 4096, 2) - 0.5);
    // The face right of the spine looks toward the moon.
    const bool lit = x > spine;
    // Gullies run down the fall line of each face, slanting away from the spine.
    const double fall = lit ? 0.8 : -0.8;
    const double gully = fractal_noise((x - fall * below_peak) / 3.0, y / 16.0, r.seed + 9u, 4096, 4096, 3) - 0.5;
    // Snow lies on the upper part of each peak, down to a ragged snow line, and
    // deeper in the gullies.
    const double height_above = horizon - y;
    const double snow_line =
        peak->height * 0.7 + 10.0 * (fractal_noise(x / 7.0, y / 5.0, r.seed + 13u, 4096, 4096, 3) - 0.5);
    const double snow = smoothstep(snow_line - 3.0, snow_line + 3.0, height_above + 8.0 * gully);
    const double rock = r.base + (lit ? r.contrast * 0.55 : 0.0) + 0.14 * gully;
    const double snowy = lit ? 0.6 + r.contrast * 0.6 : 0.24 + r.base;
    // The lit faces brighten toward the ridge, where the light grazes them.
    const double sheen = lit ? 0.12 * clamp01(1.0 - (x - spine) / 18.0) : 0.0;
    double v = rock + (snowy - rock) * snow + sheen;
    v += 0.14 * smoothstep(horizon - 26.0, horizon, y);  // haze over the water
    return clamp01(v);
}

// Height of the near hills; they dip low around the middle of the picture so
// the far range stays in view.
double near_ridge(double x) {
    const double n = fractal_noise(x / 40.0, 1.5, 37u, 4096, 4096, 4);
    const double dip = 1.0 - 0.85 * smoothstep(70.0, 150.0, x) * (1.0 - smoothstep(200.0, 280.0, x));
    return (6.0 + 30.0 * n) * dip;
}

struct Pine {
    double x, height;
    int tiers;
    std::uint32_t seed;
    double breadth;  // 1 a plain fir; below it slender, above it broad
    double lean;     // columns the top stands off the foot, wind-bent
};

// Pines on the near hills, standing on the ridge line, each with its own
// number of branch tiers, breadth and lean: a tall slender spruce, broad
// old firs, a young one, a wind-bent one on the right.
constexpr Pine pine_row[] = {{8, 62, 7, 1u, 0.8, 0.0},     {24, 50, 6, 2u, 1.25, 1.0},  {35, 38, 5, 3u, 0.7, 0.0},
                             {46, 30, 5, 4u, 1.1, -1.0},   {60, 22, 3, 5u, 1.4, 0.0},   {70, 14, 3, 6u, 0.9, 0.0},
                             {262, 12, 3, 7u, 1.2, 0.0},   {274, 26, 4, 8u, 0.75, 2.5}, {287, 30, 6, 9u, 1.15, 0.0},
                             {300, 46, 5, 10u, 1.35, 1.5}, {313, 58, 8, 11u, 0.85, 0.0}};

// Brightness of a pine at (x, y), or a negative value outside every pine. A
// fir is a stack of tiers, each a skirt of branches drooping from the trunk
// and widening downward, the lower ones wider; the side toward the moon has
// a thin lit edge, and a short trunk shows under the lowest tier.
double pine_brightness(double x, double y) {
    for (const Pine& t : pine_row) {
        const double base = horizon - near_ridge(t.x) + 4.0;
        const double trunk = t.height * 0.1;
        const double top = base - t.height;
        if (y < top || y > base) {
            continue;
        }
        // A bent tree's axis moves toward its lean as it rises.
        const double rise = (base - y) / t.height;
        const double dx = x - t.x - t.lean * rise * rise;
        if (y > base - trunk) {
            if (std::fabs(dx) <= 0.8) {
                return 0.02;
            }
            continue;
        }
        const double from_top = (y - top) / (t.height - trunk);
        const double tiers = from_top * t.tiers;
        const int k = static_cast<int>(std::floor(tiers));
        const double within = tiers - k;  // 0 at a tier's top, 1 at its hem
        // Tiers overlap: each starts a little above where the last one ends.
        const double reach = t.height * t.breadth * (0.07 + 0.16 * (k + 1.0) / t.tiers);
        const double droop = within * within * (3.0 - 2.0 * within);
        const double ragged =
            1.6 * (lattice_noise(y * 0.9, t.seed * 7.0 + (dx < 0 ? 0.0 : 3.0), t.seed, 4096, 4096) - 0.5);
        const double half_width = 0.7 + reach * (0.35 + 0.65 * droop) + ragged;
        const double edge = half_width - std::fabs(dx);
        if (edge < 0.0) {
            continue;
        }
        const double lit_edge = dx > 0.0 && edge < 1.2 ? 0.38 : 0.0;
        const double needles = 0.06 * (lattice_noise(x * 0.8, y * 0.8, t.seed + 40u, 4096, 4096) - 0.5);
        return clamp01(0.06 + 0.1 * within + lit_edge + needles);
    }
    return -1.0;
}

// The near shore's edge at the waterline: boulders, their tops catching the
// moon, and tufts of reeds in the shallows left and right of the middle.
double shore_brightness(double x, double y) {
    const double rocks = fractal_noise(x / 4.0, 2.5, 111u, 4096, 4096, 2);
    const double boulder = std::max(0.0, (rocks - 0.52) * 22.0);
    if (boulder > 0.0 && y >= horizon - boulder) {
        const double top = 1.0 - clamp01((y - (horizon - boulder)) / 1.5);
        return clamp01(0.12 + 0.5 * top);
    }
    const bool reed_zone = (x > 78.0 && x < 118.0) || (x > 214.0 && x < 250.0);
    if (reed_zone) {
        const int column = static_cast<int>(x);
        const double pick = lattice_noise(column * 1.7, 0.5, 131u, 4096, 4096);
        const double reed = pick > 0.6 ? 4.0 + 20.0 * (pick - 0.6) : 0.0;
        if (reed > 0.0 && y >= horizon - reed) return 0.05;
    }
    return -1.0;
}

Shade above_water(double x, double y) {
    const double pine = pine_brightness(x, y);
    if (pine >= 0.0) {
        return {pines, pine};
    }
    const double shore = shore_brightness(x, y);
    if (shore >= 0.0) {
        return {hills, shore};
    }
    const double near = horizon - near_ridge(x);
    if (y >= near) {
        // Dark hills with a faint rim where the moonlight grazes the top.
        const double rim = 1.0 - clamp01((y - near) / 3.0);
        const double texture = fractal_noise(x / 6.0, y / 6.0, 53u, 4096, 4096, 2);
        return {hills, clamp01(0.12 + 0.45 * rim * 0.7 + 0.14 * (texture - 0.5))};
    }
    const double front = range_brightness(front_range(), x, y);
    if (front >= 0.0) {
        return {peaks, front};
    }
    const double back = range_brightness(back_range(), x, y);
    if (back >= 0.0) {
        return {peaks, back * 0.6 + 0.14};
    }
    const double dm = moon_distance(x, y);
    if (dm <= moon_r) {
        const double px = (x - moon_x) / moon_r;
        const double py = (y - moon_y) / moon_r;
        const double seas = fractal_noise(x / 11.0, y / 8.0, 75u, 4096, 4096, 3);
        const double limb = std::sqrt(std::max(0.0, 1.0 - px * px - py * py));
        const double dark_sea = smoothstep(0.46, 0.56, seas);
        // A few craters, lit like the moon itself from the upper left.
        struct Crater {
            double x, y, r;
        };
        static constexpr Crater craters[] = {
            {-0.45, 0.35, 0.22}, {0.3, -0.42, 0.16}, {0.5, 0.3, 0.14}, {-0.1, -0.05, 0.1}};
        double shade = 0.0;
        for (const Crater& c : craters) {
            shade += crater_shade((px - c.x) / c.r, (py - c.y) / c.r, -0.7071, -0.7071);
        }
        return {moon, clamp01(0.62 + 0.3 * limb - 0.42 * dark_sea - 0.08 * (px + py) + 0.6 * shade)};
    }
    return {sky, sky_brightness(x, y)};
}

// The moon's broken path of light on the water.
double moon_path(double x, double y) {
    const double below = y - horizon;
    const double half_width = 5.0 + below * 0.32;
    const double across = std::fabs(x - moon_x) / half_width;
    if (across >= 1.0) {
        return 0.0;
    }
    const double sparkle = lattice_noise(x / 3.0, y / 1.2, 83u, 4096, 4096);
    const double strength = (1.0 - across * across) * (1.0 - 0.4 * below / 62.0);
    return sparkle > 0.62 - 0.25 * strength ? strength : 0.0;
}

// Stars crowd along the galaxy's band and thin out away from it, with a few
// bright ones anywhere.
void paint_stars(Picture& p) {
    Rng rng(0x5EEDu);
    for (int i = 0; i < 900; ++i) {
        const int x = rng.below(Picture::width);
        const int y = rng.below(120);
        const double b = rng.unit();
        const double keep = rng.unit();
        if (keep > 0.12 + 0.88 * galaxy_band(x + 0.5, y + 0.5) && b < 0.85) continue;
        const double sky_v = sky_brightness(x + 0.5, y + 0.5);
        if (above_water(x + 0.5, y + 0.5).ramp.first != sky.first || sky_v > 0.32) {
            continue;
        }
        const double strength = b * b * (1.0 - sky_v * 2.5);
        if (strength < 0.05) {
            continue;
        }
        p.at(x, y) = ramp_index(strength, star, x, y);
        if (strength > 0.7 && x > 0 && x + 1 < Picture::width && y > 0) {
            const auto glow = static_cast<std::uint8_t>(star.first + 5);
            p.at(x - 1, y) = glow;
            p.at(x + 1, y) = glow;
            p.at(x, y - 1) = glow;
            p.at(x, y + 1) = glow;
        }
    }
}

}  // namespace

Picture make_landscape() {
    Picture p;
    p.palette = make_palette();
    for (int y = 0; y < Picture::height; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            if (py < horizon) {
                const Shade s = above_water(px, py);
                p.at(x, y) = ramp_index(s.v, s.ramp, x, y);
                continue;
            }
            // Water: the scene mirrored about the horizon, shifted by ripples
            // that grow toward the viewer, and darkened.
            const double below = py - horizon;
            const double ripple = (1.0 + below * 0.06) * sin_turns(below * below * 0.004 + px * 0.011) *
                                  (0.6 + 0.8 * lattice_noise(px / 9.0, py / 1.5, 97u, 4096, 4096));
            const double my = horizon - below * 1.1 - 0.5;
            const Shade s = above_water(px + ripple, std::max(0.5, my));
            const double path = moon_path(px, py);
            if (path > 0.0) {
                p.at(x, y) = ramp_index(clamp01(0.15 + 0.85 * path), moon, x, y);
            } else {
                // Ripple lines, closer together toward the horizon, darken the
                // mirror in bands.
                const double line = 0.5 + 0.5 * sin_turns(0.9 * std::sqrt(below + 1.0) + 0.05 * ripple);
                p.at(x, y) = ramp_index(s.v * (0.72 - 0.2 * below / 62.0) * (0.7 + 0.35 * line), s.ramp, x, y);
            }
        }
    }
    paint_stars(p);

    TextPaint sign;
    sign.body = signature;
    sign.face = metal_face;
    sign.bevel = 0.0;
    sign.outline = 0.8;
    sign.outline_colour = static_cast<std::uint8_t>(hills.first);
    paint_text(p, set_text("MYLSO", 294.0, 188.0, 8.0, 0.22, 0.6), sign);
    return p;
}

}  // namespace pictures
