// The logo that zooms over the title: a "VX" monogram in a ring with winged
// bars, 256x128. It is shown through the title's palette with every non-zero
// pixel raised by 48, so it is drawn in title palette entries and stored 48
// lower.
#include <cmath>

#include "lettering.h"
#include "pictures.h"
#include "title_palette.h"

namespace pictures {

namespace {

namespace tc = title_colours;

constexpr double centre_x = 128.0;
constexpr double centre_y = 64.0;
constexpr double ring_radius = 53.0;
constexpr double ring_pen = 5.0;

// Bars reaching out from the ring's outer edge: height offset, pen, outer end.
struct Wing {
    double dy, pen, reach;
};

}  // namespace

Picture make_logo() {
    // Drawn in title palette entries first.
    Picture entries;
    entries.palette = tc::make_palette();
    const auto outline = static_cast<std::uint8_t>(tc::shade.first);

    TextPaint gold;
    gold.body = tc::gold;
    gold.face = chrome_face;
    gold.bevel = 2.0;
    gold.outline = 2.0;
    gold.outline_colour = outline;

    // Each wing bar has its own thickness, so each is painted on its own.
    static constexpr Wing bars[] = {
        {-31.0, 2.4, 86.0}, {31.0, 2.4, 86.0}, {-17.0, 3.2, 106.0}, {17.0, 3.2, 106.0}, {0.0, 4.6, 118.0}};
    for (const Wing& w : bars) {
        const double outer = ring_radius + ring_pen;
        const double start = std::sqrt(outer * outer - w.dy * w.dy) - 2.0;
        for (double side : {-1.0, 1.0}) {
            paint_text(entries,
                       pen_strokes(
                           {{{centre_x + side * start, centre_y + w.dy}, {centre_x + side * w.reach, centre_y + w.dy}}},
                           w.pen),
                       gold);
        }
    }
    // A dark disc behind the monogram, lighter toward the upper left.
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double dx = x + 0.5 - centre_x;
            const double dy = y + 0.5 - centre_y;
            const double d = std::sqrt(dx * dx + dy * dy) / ring_radius;
            if (d <= 1.0) {
                const double v = 0.55 - 0.25 * d - 0.2 * (dx + dy) / ring_radius;
                entries.at(x, y) = ramp_index(v, tc::shade, x, y);
            }
        }
    }
    paint_text(entries, pen_circle({centre_x, centre_y}, ring_radius, ring_pen, 48), gold);

    TextPaint chrome;
    chrome.body = tc::chrome;
    chrome.face = chrome_face;
    chrome.bevel = 2.4;
    chrome.outline = 2.0;
    chrome.outline_colour = outline;
    chrome.shadow_dx = 3;
    chrome.shadow_dy = 3;
    chrome.shadow_colour = tc::shade.first + 6;
    paint_text(entries, set_text("VX", centre_x, centre_y - 25.0, 50.0, 0.3, 0.2), chrome);

    Picture logo;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int entry = entries.at(x, y);
            logo.at(x, y) = static_cast<std::uint8_t>(entry == 0 ? 0 : tc::logo_value(entry));
        }
    }
    // The file's own palette shows the logo as the title's palette will.
    for (int v = 1; v + 48 < 256; ++v) {
        logo.palette[static_cast<std::size_t>(v)] = entries.palette[static_cast<std::size_t>(v + 48)];
    }
    return logo;
}

}  // namespace pictures
