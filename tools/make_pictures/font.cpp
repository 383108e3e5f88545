/*
 * Draws lettering as distance fields. Each glyph is a set of polylines on a 6-unit grid; set_text
 * scales and places them as the segments of a StrokeText with a pen radius, and distance gives how
 * far a point lies from the nearest segment, under an octagonal or round pen. pen_strokes and
 * pen_circle build the same kind of StrokeText from free segments, with bounds padded by the pen.
 * coverage and ink_at sample those distances per pixel, and ink_at sorts pixels into body, outline
 * or nothing and lights the bevelled edge, skipping pixels well outside the bounds.
 */
#include "font.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "detmath.h"

namespace pictures {

namespace {

// Glyphs are drawn on a grid 6 units high; most are 4 units wide. Each is a
// few polylines that the pen follows.
struct Glyph {
    // The character the glyph answers to; lookups compare against it in table order.
    char code;
    // The advance in grid units between the pen's two edges. 'I' and '.' have 0 because their
    // stroke sits at x = 0, and set_text adds the pen's width on each side.
    double width;
    // Each consecutive pair of points becomes one segment; a line that repeats one point, as in
    // '.', gives a zero-length segment that draws a dot.
    std::vector<std::vector<Point>> strokes;
};

using Line = std::vector<Point>;

// The table is built once, on the first call, and returned by reference afterwards.
const std::vector<Glyph>& glyphs() {
    static const std::vector<Glyph> table = {
        {'A', 4, {Line{{0, 6}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 6}}, Line{{0, 3.5}, {4, 3.5}}}},
        {'B', 4, {Line{{0, 3}, {3, 3}, {4, 2}, {4, 1}, {3, 0}, {0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}}}},
        {'C', 4, {Line{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'D', 4, {Line{{0, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0, 6}, {0, 0}}}},
        {'E', 4, {Line{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, Line{{0, 3}, {3, 3}}}},
        {'F', 4, {Line{{4, 0}, {0, 0}, {0, 6}}, Line{{0, 3}, {3, 3}}}},
        {'G', 4, {Line{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.5}, {2.2, 3.5}}}},
        {'H', 4, {Line{{0, 0}, {0, 6}}, Line{{4, 0}, {4, 6}}, Line{{0, 3}, {4, 3}}}},
        {'I', 0, {Line{{0, 0}, {0, 6}}}},
        {'J', 4, {Line{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'K', 4, {Line{{0, 0}, {0, 6}}, Line{{4, 0}, {1.3, 3}, {4, 6}}, Line{{0, 3}, {1.3, 3}}}},
        {'L', 4, {Line{{0, 0}, {0, 6}, {4, 6}}}},
        {'M', 5, {Line{{0, 6}, {0, 0}, {2.5, 3}, {5, 0}, {5, 6}}}},
        {'N', 4, {Line{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', 4, {Line{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'P', 4, {Line{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5}, {3, 3.5}, {0, 3.5}}}},
        {'Q',
         4,
         {Line{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}, Line{{2.4, 4.2}, {4.7, 6.9}}}},
        {'R', 4, {Line{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5}, {3, 3.5}, {0, 3.5}}, Line{{2.2, 3.5}, {4, 6}}}},
        {'S',
         4,
         {Line{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'T', 4, {Line{{0, 0}, {4, 0}}, Line{{2, 0}, {2, 6}}}},
        {'U', 4, {Line{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', 4, {Line{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', 5, {Line{{0, 0}, {1.25, 6}, {2.5, 2.5}, {3.75, 6}, {5, 0}}}},
        {'X', 4, {Line{{0, 0}, {4, 6}}, Line{{4, 0}, {0, 6}}}},
        {'Y', 4, {Line{{0, 0}, {2, 3}, {4, 0}}, Line{{2, 3}, {2, 6}}}},
        {'Z', 4, {Line{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
        {'0', 4, {Line{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'1', 2, {Line{{0, 1}, {1, 0}, {1, 6}}}},
        {'2', 4, {Line{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}}},
        {'3', 4, {Line{{0, 0}, {4, 0}, {2, 2.6}, {3, 2.6}, {4, 3.6}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'4', 4, {Line{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}},
        {'5', 4, {Line{{4, 0}, {0, 0}, {0, 2.6}, {3, 2.6}, {4, 3.6}, {4, 5}, {3, 6}, {0, 6}}}},
        {'6', 4, {Line{{4, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.6}, {3, 2.6}, {0, 2.6}}}},
        {'7', 4, {Line{{0, 0}, {4, 0}, {1.5, 6}}}},
        {'8',
         4,
         {Line{{1, 3},
               {0, 2},
               {0, 1},
               {1, 0},
               {3, 0},
               {4, 1},
               {4, 2},
               {3, 3},
               {1, 3},
               {0, 4},
               {0, 5},
               {1, 6},
               {3, 6},
               {4, 5},
               {4, 4},
               {3, 3}}}},
        {'9', 4, {Line{{0, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2.4}, {1, 3.4}, {4, 3.4}}}},
        {'-', 3, {Line{{0, 3}, {3, 3}}}},
        {'.', 0, {Line{{0, 6}, {0, 6}}}},
        {'!', 0, {Line{{0, 0}, {0, 3.8}}, Line{{0, 6}, {0, 6}}}},
        {'/', 3, {Line{{0, 6}, {3, 0}}}},
    };
    return table;
}

// Points along an elliptical arc around (cx, cy) from angle a0 to a1, in
// turns; y grows downward, so a quarter turn is the bottom of the ellipse.
Line arc(double cx, double cy, double rx, double ry, double a0, double a1, int steps = 12) {
    // Makes steps + 1 points, so both ends of the arc are included; a1 below a0 runs the arc
    // backwards, as the bowls of 'B' do from 0.25 to -0.25.
    Line out;
    for (int i = 0; i <= steps; ++i) {
        const double a = lerp(a0, a1, static_cast<double>(i) / steps);
        out.push_back({cx + rx * cos_turns(a), cy + ry * sin_turns(a)});
    }
    return out;
}

// Concatenating joins the parts with a segment from the end of one to the start of the next; a
// single-point part such as Line{{0, 6}} in 'A' draws a leg straight to the start of the arc.
Line joined(std::initializer_list<Line> parts) {
    Line out;
    for (const Line& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The italic face: the block capitals' straight letters, with round bowls,
// arches and hooks in place of the cut corners. The slant is applied when the
// text is set.
const std::vector<Glyph>& italic_glyphs() {
    // Holds only the letters whose shape differs; any other character in the italic face is looked
    // up in the block table.
    static const std::vector<Glyph> table = {
        {'A', 4, {joined({Line{{0, 6}}, arc(2, 2.2, 2, 2.2, 0.5, 1.0), Line{{4, 6}}}), Line{{0, 3.8}, {4, 3.8}}}},
        {'B',
         4,
         {joined({Line{{0, 3}, {2.4, 3}}, arc(2.4, 1.5, 1.4, 1.5, 0.25, -0.25, 8), Line{{0, 0}, {0, 6}, {2.6, 6}},
                  arc(2.6, 4.5, 1.4, 1.5, 0.25, -0.25, 8), Line{{2.4, 3}}})}},
        {'C', 4, {arc(2, 3, 2, 3, 0.12, 0.88, 16)}},
        {'D', 4, {joined({Line{{0, 6}, {0, 0}, {1.2, 0}}, arc(1.2, 3, 2.8, 3, -0.25, 0.25, 12), Line{{0, 6}}})}},
        {'G', 4, {joined({arc(2, 3, 2, 3, -0.12, -0.99, 16), Line{{4, 3.4}, {2.2, 3.4}}})}},
        {'J', 4, {joined({Line{{4, 0}}, arc(2, 4, 2, 2, 0.0, 0.44, 8)})}},
        {'O', 4, {arc(2, 3, 2, 3, 0.0, 1.0, 20)}},
        {'P', 4, {joined({Line{{0, 6}, {0, 0}, {2.2, 0}}, arc(2.2, 1.75, 1.8, 1.75, -0.25, 0.25, 8), Line{{0, 3.5}}})}},
        {'Q', 4, {arc(2, 3, 2, 3, 0.0, 1.0, 20), Line{{2.4, 4.4}, {4.4, 6.6}}}},
        {'R',
         4,
         {joined({Line{{0, 6}, {0, 0}, {2.2, 0}}, arc(2.2, 1.75, 1.8, 1.75, -0.25, 0.25, 8), Line{{0, 3.5}}}),
          Line{{2.2, 3.5}, {4, 6}}}},
        {'S', 4, {joined({arc(2, 1.5, 2, 1.5, -0.08, -0.75, 10), arc(2, 4.5, 2, 1.5, -0.25, 0.42, 10)})}},
        {'U', 4, {joined({Line{{0, 0}}, arc(2, 4, 2, 2, 0.5, 0.0, 10), Line{{4, 0}}})}},
    };
    return table;
}

// Italic lookups try the italic table first and fall through to the block table, so italic 'E'
// uses the block 'E'; an unknown character gives nullptr, which set_text skips.
const Glyph* find_glyph(Typeface face, char c) {
    if (face == Typeface::italic) {
        for (const Glyph& g : italic_glyphs()) {
            if (g.code == c) {
                return &g;
            }
        }
    }
    for (const Glyph& g : glyphs()) {
        if (g.code == c) {
            return &g;
        }
    }
    return nullptr;
}

// The regular octagon norm: the pen's shape.
double octagon_norm(double dx, double dy) {
    // Measures distance with the diagonal counted longer: (3, 0) gives 3 but (1, 1) gives about
    // 1.414, so the set of points within one pen lies inside an octagon.
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return std::max({dx, dy, (dx + dy) * 0.70710678118654752});
}

// Projects the point onto the segment and clamps t to 0..1, so the nearest point is an end when
// the projection falls outside. A zero-length segment keeps t at 0 and measures from a.
double segment_distance(const Segment& s, double x, double y, bool round_pen) {
    const double ex = s.b.x - s.a.x;
    const double ey = s.b.y - s.a.y;
    const double len2 = ex * ex + ey * ey;
    double t = 0.0;
    if (len2 > 0.0) {
        t = std::clamp(((x - s.a.x) * ex + (y - s.a.y) * ey) / len2, 0.0, 1.0);
    }
    const double dx = x - (s.a.x + ex * t);
    const double dy = y - (s.a.y + ey * t);
    return round_pen ? std::sqrt(dx * dx + dy * dy) : octagon_norm(dx, dy);
}

}  // namespace

// Returns the largest double when there are no segments, so every point then counts as far away.
double StrokeText::distance(double x, double y) const {
    double best = std::numeric_limits<double>::max();
    for (const Segment& s : segments) {
        best = std::min(best, segment_distance(s, x, y, round_pen));
    }
    return best;
}

// Moves the bounds with the segments so that ink_at's bounding-box test keeps matching the
// strokes.
void StrokeText::move(double dx, double dy) {
    for (Segment& s : segments) {
        s.a.x += dx;
        s.a.y += dy;
        s.b.x += dx;
        s.b.y += dy;
    }
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

// Bounds come from the segment ends padded by the pen on every side; with no segments, left and
// top stay at the largest double and right and bottom at the lowest.
StrokeText pen_strokes(std::vector<Segment> segments, double pen) {
    StrokeText out;
    out.segments = std::move(segments);
    out.pen = pen;
    out.left = out.top = std::numeric_limits<double>::max();
    out.right = out.bottom = std::numeric_limits<double>::lowest();
    for (const Segment& s : out.segments) {
        out.left = std::min({out.left, s.a.x - pen, s.b.x - pen});
        out.right = std::max({out.right, s.a.x + pen, s.b.x + pen});
        out.top = std::min({out.top, s.a.y - pen, s.b.y - pen});
        out.bottom = std::max({out.bottom, s.a.y + pen, s.b.y + pen});
    }
    return out;
}

// Approximates the circle by a polygon of `sides` chords; for example, sides 4 gives the four
// points (r, 0), (0, r), (-r, 0) and (0, -r) around the centre.
StrokeText pen_circle(Point centre, double radius, double pen, int sides) {
    std::vector<Segment> segments;
    for (int i = 0; i < sides; ++i) {
        const double a0 = static_cast<double>(i) / sides;
        const double a1 = static_cast<double>(i + 1) / sides;
        segments.push_back({{centre.x + radius * cos_turns(a0), centre.y + radius * sin_turns(a0)},
                            {centre.x + radius * cos_turns(a1), centre.y + radius * sin_turns(a1)}});
    }
    return pen_strokes(std::move(segments), pen);
}

// For the italic face this reports only the letters in the italic table, not the block letters
// that find_glyph would fall back to.
bool has_glyph(Typeface face, char c) {
    if (face == Typeface::italic) {
        for (const Glyph& g : italic_glyphs()) {
            if (g.code == c) {
                return true;
            }
        }
        return false;
    }
    return find_glyph(face, c) != nullptr;
}

StrokeText set_text(std::string_view text, double centre_x, double top, double cap_height, double weight,
                    double tracking, Typeface face) {
    // The italic face leans right by a fifth of the height.
    const double slant = face == Typeface::italic ? 0.2 : 0.0;
    // cap_height = (6 + 2 pen) * unit, with pen = weight * 6 * unit / 2.
    const double unit = cap_height / (6.0 * (1.0 + weight));
    // Half the pen's width in grid units. With cap_height 48 and weight 0.26, unit = 48 / 7.56,
    // about 6.35 pixels, and the pen radius about 0.78 units, or 4.95 pixels.
    const double pen_units = 3.0 * weight;
    // The gap between glyphs is the pen's full width times tracking; tracking 0.4 with 0.78-unit
    // pens gives 0.624 units.
    const double space = 2.0 * pen_units * tracking;
    StrokeText out;
    out.pen = pen_units * unit;
    out.round_pen = face == Typeface::italic;
    double cursor = 0.0;
    bool first = true;
    for (char c : text) {
        // The gap comes before every character but the first, spaces included.
        if (!first) {
            cursor += space;
        }
        first = false;
        if (c == ' ') {
            cursor += 2.5;
            continue;
        }
        const Glyph* g = find_glyph(face, c);
        if (g == nullptr) {
            continue;
        }
        // Starts the glyph one pen radius past the cursor, so the stroke's left edge sits at the
        // cursor.
        const double origin = cursor + pen_units;
        for (const Line& line : g->strokes) {
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const Point a = line[i];
                const Point b = line[i + 1];
                // x shifts right by slant * (6 - y): the baseline (y = 6) stays put and the top
                // moves 1.2 units in the italic face. y moves down by the pen radius so the top
                // edge of the strokes lies at 0.
                out.segments.push_back({{(origin + a.x + slant * (6.0 - a.y)) * unit, (pen_units + a.y) * unit},
                                        {(origin + b.x + slant * (6.0 - b.y)) * unit, (pen_units + b.y) * unit}});
            }
        }
        // The next glyph starts after this one's right pen edge.
        cursor = origin + g->width + pen_units;
    }
    // The width includes the 1.2 units the italic slant adds at the top; the bounds are then set
    // to the whole box before move places it, centred on centre_x with its top at top.
    const double width = (cursor + slant * 6.0) * unit;
    out.left = 0.0;
    out.right = width;
    out.top = 0.0;
    out.bottom = cap_height;
    out.move(centre_x - width / 2.0, top);
    return out;
}

// Counts a 4x4 grid of sample points at quarter-pixel spacing within the pixel, so the result is a
// multiple of 1/16 from 0 to 1.
double coverage(const StrokeText& text, int x, int y, double reach) {
    int inside = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            if (text.distance(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0) <= reach) {
                ++inside;
            }
        }
    }
    return inside / 16.0;
}

Ink ink_at(const StrokeText& text, int x, int y, double bevel, double outline) {
    Ink ink;
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    // Covers the pen, the outline and one extra pixel used for bevel smoothing. Pixels beyond this
    // margin round the bounds return at once, with no segment distances computed.
    const double reach = text.pen + outline + 1.0;
    if (cx < text.left - reach || cx > text.right + reach || cy < text.top - reach || cy > text.bottom + reach) {
        ink.distance = reach;
        return ink;
    }
    const double d = text.distance(cx, cy);
    ink.distance = d;
    // Relative height within the text box: 0 at the top edge, 1 at the bottom.
    ink.v = (cy - text.top) / (text.bottom - text.top);
    ink.depth = std::max(0.0, text.pen - d);
    // Pixels more than one pixel beyond the pen get no bevel lighting, only an outline or nothing.
    if (d > text.pen + 1.0) {
        ink.kind = d > text.pen + outline ? Ink::none : Ink::outline;
        return ink;
    }
    ink.kind = d > text.pen ? (d > text.pen + outline ? Ink::none : Ink::outline) : Ink::body;
    // Depth is 0 for pixels outside the pen, so they pass this test too and receive the edge's
    // light.
    if (ink.depth < bevel) {
        // The surface rises from the edge inward; its slope faces away from
        // the centre line, i.e. along the gradient of the distance. Pixels
        // just outside the edge get the edge's light too, for smoothing.
        const double h = 0.5;
        // Central differences over one pixel approximate the distance gradient, which points away
        // from the nearest stroke.
        const double gx = text.distance(cx + h, cy) - text.distance(cx - h, cy);
        const double gy = text.distance(cx, cy + h) - text.distance(cx, cy - h);
        const double len = std::sqrt(gx * gx + gy * gy);
        ink.on_bevel = true;
        // On a stroke's centre line the differences can cancel, leaving len at 0; light then keeps
        // its default value.
        if (len > 0.0) {
            // Light falls from the upper left: (-1, -1) in screen terms.
            ink.light = (-gx - gy) / (len * 1.41421356237309505);
        }
    }
    return ink;
}

}  // namespace pictures
