#pragma once

#include <cstdint>

#include "colour.h"
#include "font.h"
#include "picture.h"

namespace pictures {

// Brightness of a chrome letter's face at height v (0 top, 1 bottom) in the
// text: a bright sky reflection above a dark horizon line, ground below.
double chrome_face(double v);

// A calmer metal face: bright at the top, darker toward the bottom.
double metal_face(double v);

// How text is painted: bevelled body from a ramp, a one-colour outline and an
// optional hard drop shadow. The body's edge is smoothed into the outline
// with the ramp's darker entries, so the ramp's darkest entry should be close
// to the outline colour. Where the picture under the text is known, `under`
// smooths the outline's outer edge: it gives the entry for the backdrop at
// (x, y) darkened to `keep` (0..1) of its brightness.
struct TextPaint {
    Ramp body;
    double (*face)(double v) = chrome_face;
    double bevel = 2.0;
    double outline = 2.0;
    std::uint8_t outline_colour = 0;
    int shadow_dx = 0;
    int shadow_dy = 0;
    int shadow_colour = -1;  // -1: no shadow
    std::uint8_t (*under)(const Picture& picture, int x, int y, double keep) = nullptr;
};

void paint_text(Picture& picture, const StrokeText& text, const TextPaint& paint);

// Body brightness of one inked pixel: the bevel by how it faces the light, the
// flat face by `face`.
double relief_brightness(const Ink& ink, double face);

}  // namespace pictures
