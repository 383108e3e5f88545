// The pen lettering: smoothed edges and the two typefaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "font.h"
#include "lettering.h"

namespace {

using namespace pictures;

constexpr int backdrop = 250;
constexpr int outline = 240;
constexpr Ramp body_ramp{1, 64};
constexpr int under_first = 100;  // backdrop darkened: entries 100 (black) .. 110 (backdrop)

double flat_face(double) { return 1.0; }

std::uint8_t darkened_backdrop(const Picture&, int, int, double keep) {
    return static_cast<std::uint8_t>(under_first + static_cast<int>(std::floor(keep * 10.0 + 0.5)));
}

// Share of the pixel within `reach` of the text's centre lines, measured
// on a fine grid.
double exact_cover(const StrokeText& text, int x, int y, double reach) {
    const double centre = text.distance(x + 0.5, y + 0.5);
    if (centre > reach + 0.75) {
        return 0.0;
    }
    if (centre < reach - 0.75) {
        return 1.0;
    }
    int inside = 0;
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            inside += text.distance(x + (i + 0.5) / 16.0, y + (j + 0.5) / 16.0) <= reach ? 1 : 0;
        }
    }
    return inside / 256.0;
}

// The diagonals of V, X, A and Z, in both faces: where the letter's edge
// crosses a pixel, the pixel takes an in-between entry for the share it
// covers, both at the body's edge (darker body entries into the outline) and
// at the outline's outer edge (the backdrop darkened).
TEST(Lettering, DiagonalEdgesTakeInBetweenEntriesForTheShareTheyCover) {
    for (Typeface face : {Typeface::block, Typeface::italic}) {
        SCOPED_TRACE(face == Typeface::block ? "block" : "italic");
        const StrokeText text = set_text("VXAZ", 160.0, 60.0, 60.0, 0.22, 0.6, face);
        Picture p;
        for (auto& px : p.pixels) {
            px = backdrop;
        }
        TextPaint paint;
        paint.body = body_ramp;
        paint.face = flat_face;
        paint.bevel = 0.0;
        paint.outline = 2.5;
        paint.outline_colour = outline;
        paint.under = darkened_backdrop;
        paint_text(p, text, paint);

        const double rim = text.pen + paint.outline;
        ASSERT_GT(text.top - rim, 41.0);
        ASSERT_LT(text.bottom + rim, 139.0);
        int body_between = 0, rim_between = 0;
        double body_error = 0.0, rim_error = 0.0;
        for (int y = 40; y < 140; ++y) {
            for (int x = 0; x < Picture::width; ++x) {
                const int entry = p.at(x, y);
                const double body_cover = exact_cover(text, x, y, text.pen);
                const double rim_cover = exact_cover(text, x, y, rim);
                if (entry >= body_ramp.first && entry <= body_ramp.last()) {
                    const double v = static_cast<double>(entry - body_ramp.first) / (body_ramp.count - 1);
                    EXPECT_GT(body_cover, 0.0) << x << "," << y;
                    EXPECT_NEAR(v, body_cover, 0.25) << x << "," << y;
                    body_error += std::fabs(v - body_cover);
                    body_between += v > 0.15 && v < 0.85 ? 1 : 0;
                } else if (entry >= under_first && entry <= under_first + 10) {
                    const double keep = (entry - under_first) / 10.0;
                    EXPECT_EQ(body_cover, 0.0) << x << "," << y;
                    EXPECT_NEAR(keep, 1.0 - rim_cover, 0.25) << x << "," << y;
                    rim_error += std::fabs(keep - (1.0 - rim_cover));
                    rim_between += keep > 0.15 && keep < 0.85 ? 1 : 0;
                } else if (entry == outline) {
                    EXPECT_LT(body_cover, 0.2) << x << "," << y;
                    EXPECT_GT(rim_cover, 0.8) << x << "," << y;
                } else {
                    ASSERT_EQ(entry, backdrop) << x << "," << y;
                    EXPECT_LT(rim_cover, 0.2) << x << "," << y;
                }
            }
        }
        // Four letters' worth of slanted edges, each some 50 rows tall.
        EXPECT_GT(body_between, 150);
        EXPECT_GT(rim_between, 150);
        EXPECT_LT(body_error / body_between, 0.12);
        EXPECT_LT(rim_error / rim_between, 0.12);
    }
}

// Every letter and digit is inked in both faces, so no label loses a letter,
// and the italic face has its own shapes.
TEST(Lettering, BothFacesSetEveryCapitalAndDigit) {
    const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : all) {
        SCOPED_TRACE(std::string(1, c));
        for (Typeface face : {Typeface::block, Typeface::italic}) {
            EXPECT_FALSE(set_text(std::string(1, c), 160.0, 50.0, 40.0, 0.2, 0.5, face).segments.empty());
        }
    }
    for (char c : std::string("BCDGOPRSU")) {
        EXPECT_TRUE(has_glyph(Typeface::italic, c)) << c;
    }
    // The italic leans: the top of an I sits to the right of its foot.
    const StrokeText i = set_text("I", 160.0, 50.0, 40.0, 0.2, 0.5, Typeface::italic);
    ASSERT_EQ(i.segments.size(), 1u);
    EXPECT_GT(i.segments[0].a.x - i.segments[0].b.x, 4.0);
}

}  // namespace
