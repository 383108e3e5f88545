#pragma once

#include <cstdint>

namespace pictures {

// Smooth value noise in [0, 1] on an integer lattice that repeats every
// period_x cells across and period_y cells down, so textures built from it
// can tile.
double lattice_noise(double x, double y, std::uint32_t seed, int period_x, int period_y);

// Several octaves of lattice_noise, each twice as fine and half as strong,
// in [0, 1]. The periods double with every octave, so the sum still repeats
// every period_x by period_y cells of the first octave.
double fractal_noise(double x, double y, std::uint32_t seed, int period_x, int period_y, int octaves);

}  // namespace pictures
