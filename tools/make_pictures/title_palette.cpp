/*
 * Builds the palette that the title, the credits and the logo share. Each ramp is filled by a
 * gradient through its listed colours, and entry 48 is set to plain white. The ramps sit end to
 * end from entry 1 to entry 255 without overlapping, so the fills can run in any order.
 */
#include "title_palette.h"

#include "colour.h"

namespace pictures::title_colours {

Palette make_palette() {
    // The value-initialised palette leaves entry 0, which no ramp covers, at zero.
    Palette p{};
    fill_gradient(p, sky.first, sky.count,
                  {hex(0x000008), hex(0x060628), hex(0x141048), hex(0x2c1666), hex(0x56207c), hex(0x8c3084),
                   hex(0xc85480), hex(0xf89870)});
    p[white] = to_rgb6(hex(0xFFFFFF));
    fill_gradient(
        p, chrome.first, chrome.count,
        {hex(0x000000), hex(0x0a1438), hex(0x1c3c84), hex(0x3c78c8), hex(0x84c0f0), hex(0xd8f0ff), hex(0xffffff)});
    fill_gradient(p, shade.first, shade.count, {hex(0x000000), hex(0x0c0414), hex(0x241232), hex(0x3c2050)});
    fill_gradient(
        p, moon.first, moon.count,
        {hex(0x000000), hex(0x0c1028), hex(0x30385c), hex(0x6c7090), hex(0xb0b0c0), hex(0xe8e4e0), hex(0xfffcf4)});
    fill_gradient(p, gold.first, gold.count,
                  {hex(0x180400), hex(0x602000), hex(0xb85808), hex(0xf09820), hex(0xffd060), hex(0xfff8d8)});
    fill_gradient(p, star.first, star.count, {hex(0x303858), hex(0x8890c0), hex(0xffffff)});
    return p;
}

}  // namespace pictures::title_colours
