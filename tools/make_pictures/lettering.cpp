/*
 * Turns laid-out stroke text into palette pixels. paint_text makes up to two passes over the whole
 * picture: an optional pass that stamps a solid shadow copy offset by shadow_dx and shadow_dy,
 * then a pass that samples each pixel with ink_at and chooses body, anti-aliased edge, blend with
 * what lies under, or outline colour by the pixel's distance from the centre lines. Body
 * brightness comes from paint.face of the pixel's height in the box; relief_brightness replaces it
 * on bevel pixels, and the result is scaled by coverage.
 */
#include "lettering.h"

#include <cmath>

#include "detmath.h"

namespace pictures {

// From top to bottom: fades from 0.97 to 0.55 down to v = 0.52, a dark 0.18 band until 0.58, then
// rises from 0.3 to 0.82; for example, v = 0.79 gives 0.56.
double chrome_face(double v) {
    if (v < 0.52) {
        return lerp(0.97, 0.55, v / 0.52);
    }
    if (v < 0.58) {
        return 0.18;
    }
    return lerp(0.3, 0.82, (v - 0.58) / 0.42);
}

double metal_face(double v) { return lerp(0.92, 0.5, clamp01(v)); }

double relief_brightness(const Ink& ink, double face) {
    // Bevel pixels take their light from -1..1 mapped onto 0.04..1.0, so light 0 gives 0.52.
    if (ink.on_bevel) {
        return clamp01(0.52 + 0.48 * ink.light);
    }
    return face;
}

void paint_text(Picture& picture, const StrokeText& text, const TextPaint& paint) {
    if (paint.shadow_colour >= 0) {
        const double reach = text.pen + paint.outline;
        for (int y = 0; y < Picture::height; ++y) {
            for (int x = 0; x < Picture::width; ++x) {
                const double sx = x + 0.5 - paint.shadow_dx;
                const double sy = y + 0.5 - paint.shadow_dy;
                // The box test skips the costlier distance call for pixels far from the text.
                if (sx < text.left - reach || sx > text.right + reach || sy < text.top - reach ||
                    sy > text.bottom + reach) {
                    continue;
                }
                if (text.distance(sx, sy) <= reach) {
                    picture.at(x, y) = static_cast<std::uint8_t>(paint.shadow_colour);
                }
            }
        }
    }
    // Pixels whose centre lies this close to an edge are sampled finer.
    constexpr double edge_zone = 0.75;
    const double rim = text.pen + paint.outline;
    for (int y = 0; y < Picture::height; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
            const Ink ink = ink_at(text, x, y, paint.bevel, paint.outline);
            const double d = ink.distance;
            if (d > rim + edge_zone) {
                continue;
            }
            const auto body = [&](double cover) {
                picture.at(x, y) = ramp_index(cover * relief_brightness(ink, paint.face(ink.v)), paint.body, x, y);
            };
            // With an outline, pixels near the pen's edge get a partial body share from the 4x4
            // sampling; those with none fall through to the ring.
            if (paint.outline > 0.0 && std::fabs(d - text.pen) < edge_zone) {
                const double cover = coverage(text, x, y, text.pen);
                if (cover > 0.0) {
                    body(cover);
                    continue;
                }
            } else if (d <= text.pen) {
                body(1.0);
                continue;
            }
            // Near the ring's outer edge, paint.under blends by the uncovered share; fully
            // uncovered pixels are left untouched, fully covered ones take the outline colour.
            if (paint.under != nullptr && std::fabs(d - rim) < edge_zone) {
                const double cover = coverage(text, x, y, rim);
                if (cover < 1.0) {
                    if (cover > 0.0) {
                        picture.at(x, y) = paint.under(picture, x, y, 1.0 - cover);
                    }
                    continue;
                }
            }
            if (d <= rim) {
                picture.at(x, y) = paint.outline_colour;
            }
        }
    }
}

}  // namespace pictures
