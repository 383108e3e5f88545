// The three credit pictures, drawn over the title on two sine waves. Colour 0
// lets the title show through; only the middle band of rows is ever shown, so
// the lettering stays well inside rows 20..179.
#include <string_view>

#include "lettering.h"
#include "pictures.h"
#include "title_palette.h"

namespace pictures {

namespace {

namespace tc = title_colours;

Picture make_credit(std::string_view role, std::string_view name) {
    Picture p;
    p.palette = tc::make_palette();

    TextPaint role_paint;
    role_paint.body = tc::chrome;
    role_paint.face = chrome_face;
    role_paint.bevel = 1.4;
    role_paint.outline = 2.0;
    role_paint.outline_colour = static_cast<std::uint8_t>(tc::shade.first);
    role_paint.shadow_dx = 2;
    role_paint.shadow_dy = 2;
    role_paint.shadow_colour = tc::shade.first;
    // The role in the slanted face, the name in the block capitals.
    paint_text(p, set_text(role, 160.0, 74.0, 22.0, 0.24, 0.5, Typeface::italic), role_paint);

    TextPaint name_paint;
    name_paint.body = tc::gold;
    name_paint.face = chrome_face;
    name_paint.bevel = 2.6;
    name_paint.outline = 2.4;
    name_paint.outline_colour = static_cast<std::uint8_t>(tc::shade.first);
    name_paint.shadow_dx = 3;
    name_paint.shadow_dy = 3;
    name_paint.shadow_colour = tc::shade.first;
    paint_text(p, set_text(name, 160.0, 104.0, 48.0, 0.26, 0.4), name_paint);
    return p;
}

}  // namespace

Picture make_credit_code() { return make_credit("CODE", "PENDRIX"); }
Picture make_credit_graphics() { return make_credit("GRAPHICS", "MYLSO"); }
Picture make_credit_music() { return make_credit("MUSIC", "QUOB"); }

}  // namespace pictures
