#include "icon.h"

#include "pictures.h"

namespace pictures {

namespace {

// The logo's ring is centred at (128, 64) in its 256x128 corner; the badge
// is the ring and what it holds, without the wing bars outside it.
constexpr int centre_x = 128;
constexpr int centre_y = 64;
constexpr int badge_radius_squared = 60 * 60;

std::uint8_t widen(std::uint8_t c6) { return static_cast<std::uint8_t>((c6 << 2) | (c6 >> 4)); }

}  // namespace

std::vector<std::uint8_t> make_icon_rgba() {
    const Picture logo = make_logo();
    std::vector<std::uint8_t> rgba;
    rgba.reserve(icon_size * icon_size * 4);
    for (int y = 0; y < icon_size; ++y) {
        for (int x = 0; x < icon_size; ++x) {
            const int lx = centre_x - icon_size / 2 + x;
            const int ly = centre_y - icon_size / 2 + y;
            const int dx = 2 * lx + 1 - 2 * centre_x;
            const int dy = 2 * ly + 1 - 2 * centre_y;
            const std::uint8_t index = logo.at(lx, ly);
            const bool shown = index != 0 && dx * dx + dy * dy <= 4 * badge_radius_squared;
            const Rgb6 colour = logo.palette[index];
            rgba.push_back(shown ? widen(colour.r) : 0);
            rgba.push_back(shown ? widen(colour.g) : 0);
            rgba.push_back(shown ? widen(colour.b) : 0);
            rgba.push_back(shown ? 255 : 0);
        }
    }
    return rgba;
}

}  // namespace pictures
