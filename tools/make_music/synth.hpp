// Deterministic sound synthesis for the module's instruments.
//
// Everything here uses integer arithmetic or IEEE double with + - * / only (the build turns off
// floating-point contraction), so the same source gives the same samples on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "xm_module.hpp"

namespace synth {

// Small integer generator for noise; fixed seeds keep every run identical.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next();  // -1 .. 1

private:
    std::uint32_t state_;
};

double sine(double radians);
double exponential(double x);

// Instrument numbers as the patterns use them (1-based, as in the module).
enum Instrument : std::uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kLead,
    kArp,
    kPad,
    kBell,
    kStab,
    kDeepKick,  // the tunnel's and the still picture's kick: longer, lower
    kClap,      // layered on the backbeat of the loudest grooves
    kTom,       // fills into a new section, pitched by the note
    kRim,       // the spinner's half-time backbeat, a dry click
    kSubBass,   // a sine an octave under the bass, for weight
    kSoftLead,  // a hollow, flute-like lead for the calm sections
    kSawLead,   // the final chorus's own lead, a rounded saw
    kWarmPad,   // a dark pad of few harmonics for the dawn and the lake
    kInstrumentCount = kWarmPad
};

// The lead's place in the stereo picture (0 left .. 255 right), its sample's own panning.
constexpr std::uint8_t kLeadPanning = 0x60;

// Every instrument of the module, index i holding instrument i + 1.
std::vector<xm::Instrument> make_instruments();

}  // namespace synth
