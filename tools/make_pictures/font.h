#pragma once

#include <string_view>
#include <vector>

namespace pictures {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Segment {
    Point a;
    Point b;
};

// A line of text as the centre lines of its pen strokes, in pixels. The pen
// is an octagon, which gives the letters flat ends and cut corners, or a
// disc, which gives them round ends.
struct StrokeText {
    std::vector<Segment> segments;
    double pen = 1.0;  // pen radius in pixels
    bool round_pen = false;
    // Box of the inked area (centre lines widened by the pen).
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Distance from (x, y) to the nearest centre line in the pen's norm; the
    // point is inked where it is at most `pen`.
    double distance(double x, double y) const;

    void move(double dx, double dy);
};

// Any pen drawing: the given centre lines, with the box fitted around them.
StrokeText pen_strokes(std::vector<Segment> segments, double pen);

// A closed polygon of `sides` sides approximating a circle, as pen strokes.
StrokeText pen_circle(Point centre, double radius, double pen, int sides);

// The two typefaces: square capitals drawn with the octagonal pen, and a
// slanted face with round bowls drawn with the round pen.
enum class Typeface { block, italic };

// Lays out `text` (capitals, digits, space and a few signs) on one line with
// its inked box centred on centre_x and its top at `top`. `cap_height` is the
// inked height of a capital; `weight` the pen width as a fraction of the
// letter height; `tracking` the extra space between letters, in pen widths.
StrokeText set_text(std::string_view text, double centre_x, double top, double cap_height, double weight = 0.2,
                    double tracking = 0.45, Typeface face = Typeface::block);

// Whether `face` has a glyph of its own for character c.
bool has_glyph(Typeface face, char c);

// Share of the pixel whose top-left corner is (x, y) that lies within
// `reach` of the centre lines, from a 4x4 grid of samples.
double coverage(const StrokeText& text, int x, int y, double reach);

// How the text covers one pixel, with the relief of a bevelled letter.
struct Ink {
    enum Kind { none, outline, body };
    Kind kind = none;
    double depth = 0.0;  // for body pixels: distance in from the letter's edge, pixels
    double light = 0.0;  // for bevel pixels: -1 (facing away) .. 1 (facing the light)
    bool on_bevel = false;
    double v = 0.0;         // height in the text's box, 0 at the top, 1 at the bottom
    double distance = 0.0;  // from the pixel's centre to the nearest centre line
};

// Samples the pixel whose top-left corner is (x, y). The bevel is `bevel`
// pixels wide and lit from the upper left; the outline ring is `outline`
// pixels wide around the letters.
Ink ink_at(const StrokeText& text, int x, int y, double bevel, double outline);

}  // namespace pictures
