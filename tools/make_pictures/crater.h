#pragma once

#include <cmath>

#include "detmath.h"

namespace pictures {

// The change of brightness a crater makes at a point, for a light falling
// from the direction (light_x, light_y) across the picture (a unit vector
// pointing toward the light). dx and dy are the point's offset from the
// crater's centre in crater radii. The bowl's wall nearest the light lies in
// shadow, its far wall catches the light; the raised rim outside is bright
// where it faces the light and dim on its far side.
inline double crater_shade(double dx, double dy, double light_x, double light_y) {
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d >= 1.3) {
        return 0.0;
    }
    const double toward = dx * light_x + dy * light_y;  // -d .. d, positive on the side of the light
    if (d < 1.0) {
        const double wall = smoothstep(0.3, 1.0, d);
        const double shadow = toward > 0.15 ? 0.3 * smoothstep(0.15, 0.6, toward) : 0.0;
        return -0.1 - 0.3 * toward * wall - shadow;
    }
    const double rim = (1.3 - d) / 0.3;
    return rim * (0.06 + 0.28 * toward);
}

}  // namespace pictures
