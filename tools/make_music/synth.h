// Deterministic sound synthesis for the module's instruments.
//
// Everything here uses integer arithmetic or IEEE double with + - * / only (the build turns off
// floating-point contraction), so the same source gives the same samples on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make_music/xm_module.h"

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
    instrument_kick = 1,
    instrument_snare,
    instrument_closed_hat,
    instrument_open_hat,
    instrument_crash,
    instrument_bass,
    instrument_lead,
    instrument_arp,
    instrument_pad,
    instrument_bell,
    instrument_stab,
    instrument_deep_kick,  // the tunnel's and the still picture's kick: longer, lower
    instrument_clap,       // layered on the backbeat of the loudest grooves
    instrument_tom,        // fills into a new section, pitched by the note
    instrument_rim,        // the spinner's half-time backbeat, a dry click
    instrument_sub_bass,   // a sine an octave under the bass, for weight
    instrument_soft_lead,  // a hollow, flute-like lead for the calm sections
    instrument_saw_lead,   // the final chorus's own lead, a rounded saw
    instrument_warm_pad,   // a dark pad of few harmonics for the dawn and the lake
    instrument_kinds = instrument_warm_pad
};

// The lead's place in the stereo picture (0 left .. 255 right), its sample's own panning.
constexpr std::uint8_t lead_panning = 0x60;

// Every instrument of the module, index i holding instrument i + 1.
std::vector<xm::Instrument> make_instruments();

}  // namespace synth
