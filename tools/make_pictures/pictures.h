#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace pictures {

// Intro: the title, the three credits and the zooming logo, all shown through
// the title's palette.
Picture make_title();
Picture make_credit_code();
Picture make_credit_graphics();
Picture make_credit_music();
Picture make_logo();

// Rotozoomer: the tile drawn over the plasma, and the plasma itself
// (128x128 bytes).
Picture make_rotozoom_tile();
std::vector<std::uint8_t> make_small_plasma();

// Spinning zoomer's emblem.
Picture make_emblem();

// Still picture.
Picture make_landscape();

// Tunnel: wall texture (256x256 bytes), its two palettes and the four masks.
std::vector<std::uint8_t> make_tunnel_plasma();
Picture make_tunnel_palette_cool();
Picture make_tunnel_palette_warm();
Picture make_symbols();

// Every file the show reads, by name, ready to write.
struct OutputFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::vector<OutputFile> make_all_files();

}  // namespace pictures
