#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pictures {

// One palette entry as the VGA DAC takes it: three 6-bit components, 0..63.
struct Rgb6 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

using Palette = std::array<Rgb6, 256>;

// A 320x200 picture with 256 indexed colours, row 0 at the top.
struct Picture {
    static constexpr int width = 320;
    static constexpr int height = 200;

    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(width * height, 0);
    Palette palette{};

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

}  // namespace pictures
