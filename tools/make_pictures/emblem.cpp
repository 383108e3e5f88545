// The spinning zoomer's picture, 256x128 on colour 0: a framed panel of
// night sky, filled to its edges so that the picture reads as one card even
// when it is shown small, holding a banded planet with a tilted gold ring and
// two pale moons, one near and large, one far and small: a picture of its
// own, with no lettering, that reads as a planet at every size. Colour 0, the one-pixel border round
// the panel, is also the scene's background, so its palette entry is the
// backdrop's colour.
#include <algorithm>
#include <cmath>
#include <vector>

#include "colour.h"
#include "detmath.h"
#include "lettering.h"
#include "noise.h"
#include "pictures.h"

namespace pictures {

namespace {

constexpr int outline = 1;
constexpr Ramp chrome{2, 64};
constexpr Ramp gold{66, 64};
constexpr Ramp planet{130, 64};
constexpr Ramp glint{194, 16};
constexpr Ramp sky{210, 40};

constexpr double cx = 128.0;
constexpr double cy = 64.0;
constexpr double planet_r = 50.0;

Palette make_palette() {
    Palette p{};
    p[0] = to_rgb6(hex(0x040418));
    p[outline] = to_rgb6(hex(0x000000));
    fill_gradient(
        p, chrome.first, chrome.count,
        {hex(0x000000), hex(0x0a1438), hex(0x1c3c84), hex(0x3c78c8), hex(0x84c0f0), hex(0xd8f0ff), hex(0xffffff)});
    fill_gradient(p, gold.first, gold.count,
                  {hex(0x180400), hex(0x602000), hex(0xb85808), hex(0xf09820), hex(0xffd060), hex(0xfff8d8)});
    fill_gradient(p, planet.first, planet.count,
                  {hex(0x020008), hex(0x1c0634), hex(0x4a1470), hex(0x8c2c98), hex(0xd060b0), hex(0xffb8d8)});
    fill_gradient(p, glint.first, glint.count, {hex(0x404080), hex(0xffffff)});
    fill_gradient(p, sky.first, sky.count,
                  {hex(0x020210), hex(0x080a2c), hex(0x181448), hex(0x2c1c64), hex(0x28407c), hex(0x4c78a8)});
    return p;
}

// The ring: an ellipse tilted a little, split into the half behind the
// planet (upper) and the half in front (lower).
StrokeText ring_half(bool front) {
    constexpr double a = 122.0, b = 24.0, tilt = -0.03;  // tilt in turns
    const double ct = cos_turns(tilt), st = sin_turns(tilt);
    std::vector<Segment> segments;
    constexpr int steps = 96;
    for (int i = 0; i < steps; ++i) {
        const double t0 = static_cast<double>(i) / steps;
        const double t1 = static_cast<double>(i + 1) / steps;
        const bool lower = sin_turns((t0 + t1) / 2.0) > 0.0;
        if (lower != front) {
            continue;
        }
        auto point = [&](double t) {
            const double ex = a * cos_turns(t);
            const double ey = b * sin_turns(t);
            return Point{cx + ex * ct - ey * st, cy + ex * st + ey * ct};
        };
        segments.push_back({point(t0), point(t1)});
    }
    return pen_strokes(std::move(segments), 3.2);
}

void paint_planet(Picture& p) {
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double px = (x + 0.5 - cx) / planet_r;
            const double py = (y + 0.5 - cy) / planet_r;
            const double r2 = px * px + py * py;
            if (r2 > 1.0) {
                continue;
            }
            const double nz = std::sqrt(1.0 - r2);
            const double light = clamp01((-0.55 * px - 0.6 * py + 0.58 * nz) / 0.98);
            // Cloud bands follow the latitude, stirred a little by noise.
            const double lat = py + 0.08 * (fractal_noise(x / 12.0, y / 6.0, 5u, 64, 64, 3) - 0.5);
            const double bands = 0.82 + 0.18 * sin_turns(lat * 3.2) + 0.08 * sin_turns(lat * 7.5);
            const double rim = 0.18 * smoothstep(0.75, 1.0, std::sqrt(r2));
            p.at(x, y) = ramp_index(clamp01(0.04 + light * bands * 0.95 + rim), planet, x, y);
        }
    }
}

// The panel's sky: a deep blue gradient, lighter toward the planet, with a
// nebula drifting across it, inside a bevelled chrome frame lit from the
// upper left. Only the outermost ring of pixels stays colour 0.
void paint_panel(Picture& p) {
    constexpr int x0 = 1, y0 = 1, x1 = 254, y1 = 126;  // inclusive
    constexpr int frame = 4;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int inset = std::min(std::min(x - x0, x1 - x), std::min(y - y0, y1 - y));
            if (inset < frame) {
                if (inset == frame - 1) {
                    p.at(x, y) = outline;
                    continue;
                }
                // Upper and left sides catch the light; lower and right are in shade.
                const bool lit = std::min(y - y0, x - x0) <= std::min(x1 - x, y1 - y);
                const double v = (lit ? 0.78 : 0.34) - 0.12 * inset;
                p.at(x, y) = ramp_index(v, chrome, x, y);
                continue;
            }
            const double dx = (x + 0.5 - cx) / 128.0;
            const double dy = (y + 0.5 - cy) / 64.0;
            const double glow = 0.35 * clamp01(1.0 - std::sqrt(dx * dx + dy * dy));
            const double cloud = fractal_noise(x / 28.0, y / 20.0, 77u, 64, 64, 4);
            const double band = clamp01(1.0 - std::fabs(dy + 0.6 * dx - 0.1) * 2.2);
            const double nebula = 0.5 * band * smoothstep(0.45, 0.8, cloud);
            p.at(x, y) = ramp_index(clamp01(0.08 + glow + nebula + 0.1 * (1.0 - y / 128.0)), sky, x, y);
        }
    }
    // Faint stars, one pixel each, where the sky is dark.
    Rng stars(0x5747u);
    for (int i = 0; i < 90; ++i) {
        const int x = 6 + static_cast<int>(stars.unit() * 244.0);
        const int y = 6 + static_cast<int>(stars.unit() * 116.0);
        if (p.at(x, y) < sky.first + sky.count / 2) {
            p.at(x, y) = static_cast<std::uint8_t>(glint.first + 4 + static_cast<int>(stars.unit() * 10.0));
        }
    }
}

// A moon: a sphere in the chrome ramp lit from the upper left like the
// planet, its face mottled with dark seas.
void paint_moon(Picture& p, double mx, double my, double r, std::uint32_t seed) {
    for (int y = static_cast<int>(my - r) - 1; y <= static_cast<int>(my + r) + 1; ++y) {
        for (int x = static_cast<int>(mx - r) - 1; x <= static_cast<int>(mx + r) + 1; ++x) {
            if (x < 5 || x > 250 || y < 5 || y > 122) continue;
            const double px = (x + 0.5 - mx) / r;
            const double py = (y + 0.5 - my) / r;
            const double r2 = px * px + py * py;
            if (r2 > 1.0) continue;
            const double nz = std::sqrt(1.0 - r2);
            const double light = clamp01((-0.55 * px - 0.6 * py + 0.58 * nz) / 0.98);
            const double seas = smoothstep(0.5, 0.7, fractal_noise(x / 5.0, y / 5.0, seed, 64, 64, 3));
            p.at(x, y) = ramp_index(clamp01(0.1 + light * (0.85 - 0.25 * seas)), chrome, x, y);
        }
    }
}

void paint_glints(Picture& p) {
    struct Glint {
        int x, y, size;
    };
    static constexpr Glint glints[] = {{22, 20, 5}, {234, 104, 6}, {196, 14, 3}, {52, 108, 3}, {240, 30, 2}};
    for (const Glint& g : glints) {
        for (int i = -g.size; i <= g.size; ++i) {
            const double fall = 1.0 - static_cast<double>(i < 0 ? -i : i) / (g.size + 1);
            const auto c = static_cast<std::uint8_t>(glint.first + static_cast<int>(fall * (glint.count - 1)));
            p.at(g.x + i, g.y) = c;
            p.at(g.x, g.y + i) = c;
        }
    }
}

}  // namespace

Picture make_emblem() {
    Picture p;
    p.palette = make_palette();

    TextPaint ring;
    ring.body = gold;
    ring.face = chrome_face;
    ring.bevel = 1.6;
    ring.outline = 1.2;
    ring.outline_colour = outline;

    paint_panel(p);
    paint_glints(p);
    paint_text(p, ring_half(false), ring);
    paint_planet(p);
    paint_text(p, ring_half(true), ring);
    // The near moon rides above the ring's right end, the far one hangs in
    // the sky at the lower left; both lie within the middle 160x100 texels
    // the scene shows at its largest.
    paint_moon(p, 186.0, 34.0, 13.0, 91u);
    paint_moon(p, 70.0, 100.0, 6.0, 17u);
    return p;
}

}  // namespace pictures
