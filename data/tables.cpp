// The lookup tables, computed once at start-up.
#include "data/tables.h"

#include <cmath>

int32_t cos_fixed[361];
int32_t sin_fixed[361];
int32_t wave_table[256];
int32_t row_offset[display_height];
uint8_t tunnel_depth[display_bytes];
uint8_t tunnel_angle[display_bytes];

namespace {
// The value of pi the tables are built with; the entries depend on it.
constexpr double table_pi = 3.14159265;
}

void build_tables() {
    for (int i = 0; i <= 360; ++i) {
        const double x = i * table_pi / 180;
        cos_fixed[i] = static_cast<int32_t>(std::cos(x) * 256);
        sin_fixed[i] = static_cast<int32_t>(std::sin(x) * 256);
    }
    for (int i = 0; i < 256; ++i) {
        const double x = i * table_pi * 0.0078125;
        wave_table[i] = static_cast<int32_t>(std::sin(x) * 64);
    }
    for (int y = 0; y < display_height; ++y) row_offset[y] = y * display_width;
}

void build_tunnel_tables() {
    for (int k = -100; k < 100; ++k) {
        for (int l = -160; l < 160; ++l) {
            const int j = (k + 100) * display_width + (l + 160);
            const double s = static_cast<double>(l * l) * 0.64 + static_cast<double>(k * k);
            if (s == 0) {
                tunnel_depth[j] = 0;
                continue;
            }
            int32_t e = static_cast<int32_t>(3000 / std::sqrt(s));
            // Close to the centre the depth folds back into 0..127.
            if (e > 255) e = (e % 256) >> 1;
            tunnel_depth[j] = static_cast<uint8_t>(-e);
        }
    }
    for (int k = -100; k < 100; ++k) {
        for (int l = -160; l < 160; ++l) {
            const int j = (k + 100) * display_width + (l + 160);
            // Column offset first: angle 0 points straight down the screen.
            const int32_t v = static_cast<int32_t>(std::atan2(l, k) * 128 / table_pi);
            tunnel_angle[j] = static_cast<uint8_t>(v);
        }
    }
}
