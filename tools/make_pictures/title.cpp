// The title screen: a dusk sky over a rising moon, the demo's name in chrome.
#include <algorithm>
#include <cmath>

#include "crater.h"
#include "detmath.h"
#include "lettering.h"
#include "noise.h"
#include "pictures.h"
#include "title_palette.h"

namespace pictures {

namespace {

namespace tc = title_colours;

// The centre lies below the rows the sky is shaded for, so the disc's top edge is at y = 318 - 182
// = 136 and only a cap of the moon rises into view.
constexpr double moon_x = 160.0;
constexpr double moon_y = 318.0;
constexpr double moon_r = 182.0;

double sky_brightness(int x, int y) {
    // Runs from 0 at the top row to 1 at row 199, and is squared so the horizon glow gathers near
    // the bottom.
    const double height = static_cast<double>(y) / 199.0;
    const double dx = (x + 0.5 - moon_x) / moon_r;
    const double dy = (y + 0.5 - moon_y) / moon_r;
    const double above_rim = std::sqrt(dx * dx + dy * dy) - 1.0;  // 0 at the moon's edge
    // Equals 1 at the rim and falls to 0 at 0.55 radii beyond it. Inside the disc above_rim is
    // negative, so the clamp holds it at 1.
    const double near = clamp01(1.0 - above_rim / 0.55);
    const double glow = 0.42 * near * near * near;
    // For example, at row 199 far from the moon: 0.72 * 1 + 0 = 0.72. Right at the rim the glow
    // adds up to 0.42 more before the clamp.
    return clamp01(0.72 * height * height + glow);
}

struct Crater {
    double x, y, r;
};

double moon_brightness(int x, int y) {
    const double px = (x + 0.5 - moon_x) / moon_r;
    const double py = (y + 0.5 - moon_y) / moon_r;
    // Treats the disc as a sphere: this is the depth of the surface normal, and it is clamped to 0
    // at the rim so the root never sees a negative number.
    const double nz = std::sqrt(std::max(0.0, 1.0 - px * px - py * py));
    // Light from the upper left and a little in front.
    const double lx = -0.7, ly = -0.55, lz = 0.42;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Dividing by the light's length makes this the cosine of the angle between the normal and the
    // light. The clamp then turns the side facing away from the light to 0.
    double lambert = (px * lx + py * ly + nz * lz) / ll;
    lambert = clamp01(lambert);

    // Darker seas from low-frequency noise, speckle from fine noise.
    const double seas = fractal_noise(x / 38.0, y / 22.0, 17u, 64, 64, 3);
    const double grain = fractal_noise(x / 4.0, y / 4.0, 29u, 256, 256, 2);
    // The -1.6 factor makes high sea noise darken, so the seas are the dark patches.
    double albedo = 0.78 + 0.34 * (seas - 0.5) * -1.6 + 0.16 * (grain - 0.5);

    static const Crater craters[] = {{96, 168, 13}, {206, 158, 9},   {246, 186, 15}, {140, 190, 7},
                                     {180, 178, 5}, {60, 194, 10},   {118, 150, 4},  {270, 172, 6},
                                     {226, 194, 5}, {160, 146, 3.5}, {84, 182, 3}};
    // The light across the picture, for the craters' walls and rims.
    const double ls = std::sqrt(lx * lx + ly * ly);
    for (const Crater& c : craters) {
        // Craters are flattened toward the limb.
        const double sy = c.y - moon_y;
        // For example, the crater at y = 168 has sy = -150, giving sqrt(1 - 0.679) ≈ 0.57, so its
        // vertical radius is 13 * 0.57 ≈ 7.4. The floor of 0.35 keeps craters far from the centre
        // from collapsing.
        const double squash = std::max(0.35, std::sqrt(std::max(0.0, 1.0 - (sy * sy) / (moon_r * moon_r))));
        const double dx = (x + 0.5 - c.x) / c.r;
        const double dy = (y + 0.5 - c.y) / (c.r * squash);
        // Each crater adds its own shading to the albedo, using the light's direction flattened to
        // the picture plane.
        albedo += crater_shade(dx, dy, lx / ls, ly / ls);
    }
    // The 0.06 base keeps the unlit side from going fully black.
    return clamp01(0.06 + lambert * albedo * 1.05);
}

bool inside_moon(int x, int y) {
    const double dx = x + 0.5 - moon_x;
    const double dy = y + 0.5 - moon_y;
    // Measures from the pixel centre, and a pixel exactly on the circle counts as inside.
    return dx * dx + dy * dy <= moon_r * moon_r;
}

void draw_stars(Picture& p) {
    // A fixed seed gives the stars the same layout on every call.
    Rng rng(0x51A25u);
    for (int i = 0; i < 260; ++i) {
        const int x = rng.below(Picture::width);
        const int y = rng.below(150);
        const double bright = rng.unit();
        // Sky brighter than 0.5625 gives fade ≤ 0.1, so stars are skipped in the glow near the
        // moon and horizon.
        const double fade = clamp01(1.0 - sky_brightness(x, y) * 1.6);
        if (inside_moon(x, y) || fade <= 0.1) {
            continue;
        }
        // Squaring the random value makes most stars dim.
        const double b = bright * bright * fade;
        p.at(x, y) = static_cast<std::uint8_t>(tc::star.first + static_cast<int>(b * (tc::star.count - 1)));
        // Only the brightest stars get a cross of glints. The bounds checks keep the cross inside
        // the picture, and y stays below 150, so y + 1 is always a valid row.
        if (b > 0.72 && x > 0 && x < Picture::width - 1 && y > 0) {
            const auto glint = static_cast<std::uint8_t>(tc::star.first + tc::star.count / 3);
            p.at(x - 1, y) = glint;
            p.at(x + 1, y) = glint;
            p.at(x, y - 1) = glint;
            p.at(x, y + 1) = glint;
        }
    }
}

// The backdrop at (x, y) darkened to `keep`, for the letters' smoothed outer
// edges: over the name's shadow the shadow's own ramp, elsewhere the sky or
// the moon.
std::uint8_t backdrop_under(const Picture& p, int x, int y, double keep) {
    // The shade-ramp test relies on paint_text having already drawn the shadow into the picture.
    const int entry = p.at(x, y);
    if (entry >= tc::shade.first && entry <= tc::shade.last()) {
        // For example, entry shade.first + 20 with keep = 0.5 becomes shade.first + 10.
        return static_cast<std::uint8_t>(tc::shade.first +
                                         static_cast<int>(std::floor((entry - tc::shade.first) * keep + 0.5)));
    }
    if (inside_moon(x, y)) {
        return ramp_index(keep * moon_brightness(x, y), tc::moon, x, y);
    }
    return ramp_index(keep * sky_brightness(x, y), tc::sky, x, y);
}

}  // namespace

// The backdrop is drawn first, then the stars over it, then the text. The text must come last so
// that backdrop_under sees the shadow entries and the letters cover any stars.
Picture make_title() {
    Picture p;
    p.palette = tc::make_palette();
    for (int y = 0; y < Picture::height; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
            if (inside_moon(x, y)) {
                p.at(x, y) = ramp_index(moon_brightness(x, y), tc::moon, x, y);
            } else {
                p.at(x, y) = ramp_index(sky_brightness(x, y), tc::sky, x, y);
            }
        }
    }
    draw_stars(p);

    TextPaint name;
    name.body = tc::chrome;
    name.face = chrome_face;
    name.bevel = 2.6;
    name.outline = 1.6;
    name.outline_colour = static_cast<std::uint8_t>(tc::shade.first);
    name.shadow_dx = 4;
    name.shadow_dy = 4;
    // Ten steps up the shade ramp, so the drop shadow stays distinct from the outline, which uses
    // the ramp's first entry.
    name.shadow_colour = tc::shade.first + 10;
    name.under = backdrop_under;
    paint_text(p, set_text("VEXALUNE", 160.0, 14.0, 46.0, 0.22, 0.4), name);

    TextPaint group;
    group.body = tc::gold;
    group.face = metal_face;
    group.bevel = 1.0;
    group.outline = 1.0;
    group.outline_colour = static_cast<std::uint8_t>(tc::shade.first);
    group.shadow_dx = 1;
    group.shadow_dy = 1;
    group.shadow_colour = tc::shade.first;
    group.under = backdrop_under;
    paint_text(p, set_text("A ZUXEN PRODUCTION", 160.0, 185.0, 10.0, 0.22, 0.6), group);
    return p;
}

}  // namespace pictures
