// The tunnel's two palettes. Only their colours matter: the wall texture runs
// once around a loop of all entries but the mask colour, and the mask colour
// is set apart from every colour of the loop. The loops keep their brightest
// colours below white and their darkest above black: as the walls fly past,
// the screen's mean brightness rises and falls several times a second, and
// with less contrast those swings stay well short of a flash. The pixels show the palette as
// a grid of swatches.
#include <initializer_list>

#include "colour.h"
#include "pictures.h"
#include "plasma.h"

namespace pictures {

namespace {

Picture palette_picture(std::initializer_list<Colour> loop, Colour mask) {
    Picture p;
    // Build the 255-entry loop in a scratch palette, then lay it around the
    // mask colour's entry.
    Palette scratch{};
    fill_loop(scratch, 0, 255, loop);
    for (int i = 0; i < 255; ++i) {
        const int entry = i < tunnel_mask_colour ? i : i + 1;
        p.palette[static_cast<std::size_t>(entry)] = scratch[static_cast<std::size_t>(i)];
    }
    p.palette[tunnel_mask_colour] = to_rgb6(mask);

    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
            p.at(x, y) = static_cast<std::uint8_t>((y / 12) * 16 + x / 20);
        }
    }
    return p;
}

}  // namespace

Picture make_tunnel_palette_cool() {
    return palette_picture({hex(0x020418), hex(0x0a1850), hex(0x1848a0), hex(0x2888d0), hex(0x78c0e8), hex(0x4c80d0),
                            hex(0x3c30a0), hex(0x180c48)},
                           hex(0xffa820));
}

Picture make_tunnel_palette_warm() {
    return palette_picture({hex(0x100204), hex(0x400408), hex(0x8c1408), hex(0xd04c10), hex(0xe8a030), hex(0xf0d090),
                            hex(0xd08828), hex(0xa02c20), hex(0x501030), hex(0x180418)},
                           hex(0x30e8ff));
}

}  // namespace pictures
