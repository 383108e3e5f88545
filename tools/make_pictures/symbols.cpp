// Four bold shapes, one per 160x100 quarter: each quarter is doubled to a
// full-screen mask, and only whether a pixel is 0 or not counts. In order:
// a crescent moon, a star, a "Z" and a target of rings.
#include <cmath>

#include "colour.h"
#include "detmath.h"
#include "font.h"
#include "pictures.h"

namespace pictures {

namespace {

constexpr int quarter_w = 160;
constexpr int quarter_h = 100;
constexpr std::uint8_t ink = 255;

double distance(double x, double y, double cx, double cy) {
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
}

bool crescent(double x, double y) { return distance(x, y, 80, 50) <= 45.0 && distance(x, y, 98, 40) > 38.0; }

// Inside a five-pointed star, point up: inside the pentagon of its inner
// corners or inside one of the five point triangles.
bool star(double x, double y) {
    constexpr double cx = 80.0, cy = 53.0, outer = 50.0, inner = 20.0;
    Point corner[10];
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double turn = static_cast<double>(i) / 10.0;
        corner[i] = {cx + r * sin_turns(turn), cy - r * cos_turns(turn)};
    }
    // Even-odd rule over the star's outline.
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const Point& a = corner[i];
        const Point& b = corner[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

bool rings(double x, double y) {
    const double d = distance(x, y, 80, 50);
    return d <= 12.0 || (d >= 22.0 && d <= 32.0) || (d >= 40.0 && d <= 48.0);
}

}  // namespace

Picture make_symbols() {
    Picture p;
    fill_gradient(p.palette, 0, 256, {hex(0x000000), hex(0xffffff)});
    const StrokeText letter = set_text("Z", 80.0, 6.0, 88.0, 0.3);
    for (int y = 0; y < quarter_h; ++y) {
        for (int x = 0; x < quarter_w; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            if (crescent(px, py)) {
                p.at(x, y) = ink;
            }
            if (star(px, py)) {
                p.at(x + quarter_w, y) = ink;
            }
            if (letter.distance(px, py) <= letter.pen) {
                p.at(x, y + quarter_h) = ink;
            }
            if (rings(px, py)) {
                p.at(x + quarter_w, y + quarter_h) = ink;
            }
        }
    }
    return p;
}

}  // namespace pictures
