// The rotozoomer's tile: a bevelled steel grating whose round holes let the
// plasma through (colour 0). The rotozoomer repeats the top-left 128x128
// square endlessly, so every distance here is measured around the tile's
// wrap, and the drawing keeps to colours outside the plasma's 64..191.
#include <algorithm>
#include <cmath>

#include "colour.h"
#include "detmath.h"
#include "noise.h"
#include "pictures.h"
#include "plasma.h"

namespace pictures {

namespace {

constexpr int tile = 128;
constexpr Ramp steel{1, 63};
constexpr Ramp brass{192, 64};

struct Spot {
    double x, y, r;
};

// Holes (plasma shows through) and rivets, centred on the tile's lattice.
constexpr Spot holes[] = {{64, 64, 38}, {0, 0, 22}};
constexpr Spot rivets[] = {{64, 0, 6}, {0, 64, 6}, {32, 32, 3.5}, {96, 32, 3.5}, {32, 96, 3.5}, {96, 96, 3.5}};
constexpr double bevel = 7.0;
constexpr double lip = 2.5;  // brass lip around each hole

// Offset from a point on the tile to the nearest copy of (cx, cy).
void wrapped_offset(double x, double y, double cx, double cy, double& dx, double& dy) {
    dx = x - cx;
    dy = y - cy;
    dx -= tile * std::floor(dx / tile + 0.5);
    dy -= tile * std::floor(dy / tile + 0.5);
}

Palette make_palette() {
    Palette p{};
    fill_gradient(p, steel.first, steel.count,
                  {hex(0x000000), hex(0x101824), hex(0x2c3848), hex(0x5c6c80), hex(0x9cacc0), hex(0xe8f0ff)});
    fill_loop(p, roto_plasma.first, roto_plasma.count,
              {hex(0x081c90), hex(0x1080e8), hex(0x60e8ff), hex(0xf0fff0), hex(0xffd840), hex(0xf05020), hex(0xa01060),
               hex(0x501088)});
    fill_gradient(p, brass.first, brass.count,
                  {hex(0x100800), hex(0x4a2804), hex(0xa06010), hex(0xe0a830), hex(0xfff0b0)});
    return p;
}

std::uint8_t tile_pixel(int x, int y) {
    const double px = x + 0.5;
    const double py = y + 0.5;

    // Rivets: small lit domes.
    for (const Spot& r : rivets) {
        double dx = 0.0, dy = 0.0;
        wrapped_offset(px, py, r.x, r.y, dx, dy);
        const double d = std::sqrt(dx * dx + dy * dy) / r.r;
        if (d <= 1.0) {
            const double nz = std::sqrt(1.0 - d * d);
            const double light = (-dx / r.r - dy / r.r) * 0.5 + nz * 0.7;
            return ramp_index(clamp01(0.15 + 0.85 * light), brass, x, y);
        }
    }

    // Distance to the nearest hole's edge, and the direction away from it.
    double edge = 1e9, nx = 0.0, ny = 0.0;
    for (const Spot& h : holes) {
        double dx = 0.0, dy = 0.0;
        wrapped_offset(px, py, h.x, h.y, dx, dy);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d - h.r < edge) {
            edge = d - h.r;
            nx = dx / d;
            ny = dy / d;
        }
    }
    if (edge < 0.0) {
        return 0;
    }
    if (edge < lip) {
        // The brass lip faces into the hole: lit where the hole's far side
        // faces the light from the upper left.
        const double light = (nx + ny) * -0.5;
        return ramp_index(clamp01(0.55 - 0.45 * light), brass, x, y);
    }
    const double brushed = fractal_noise(px / 16.0, py / 2.0, 41u, 8, 64, 3);
    if (edge < lip + bevel) {
        // The plate slopes down into the hole; a slope facing the light is bright.
        const double light = -(nx + ny) * 0.70710678;
        return ramp_index(clamp01(0.5 - 0.42 * light + 0.08 * (brushed - 0.5)), steel, x, y);
    }
    // Flat plate: brushed steel with a soft sheen across the tile.
    const double sheen = 0.5 + 0.5 * sin_turns((px + py) / tile);
    return ramp_index(clamp01(0.42 + 0.18 * sheen + 0.3 * (brushed - 0.5)), steel, x, y);
}

}  // namespace

Picture make_rotozoom_tile() {
    Picture p;
    p.palette = make_palette();
    // Only the top-left square is used; the rest repeats it, which shows how
    // the tile joins its neighbours.
    for (int y = 0; y < Picture::height; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
            p.at(x, y) = tile_pixel(x % tile, y % tile);
        }
    }
    return p;
}

}  // namespace pictures
