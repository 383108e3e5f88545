// The instruments, synthesised into XM samples from sines, noise and
// their harmonics, the same on every machine.
#include "tools/make_music/synth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;

// Drum and one-shot samples are made at four times the base rate and played at C-4 with relative
// note +24, so they sound at the rate they were made. Looped tones have a period of 128 frames
// under the same relative note, which puts C-4 at 261.3 Hz, close to concert pitch.
constexpr double one_shot_rate = 8363.0 * 4.0;
constexpr int tone_relative_note = 24;
constexpr int period = 128;

// 65536-entry sine table: loops of power-of-two length look up exact phases without interpolation.
constexpr int table_size = 65536;
const std::vector<double>& sine_table() {
    static const std::vector<double> table = [] {
        std::vector<double> t(table_size);
        for (int i = 0; i < table_size; ++i) t[static_cast<std::size_t>(i)] = sine(2.0 * pi * i / table_size);
        return t;
    }();
    return table;
}

double table_sine(std::uint64_t phase) { return sine_table()[phase & (table_size - 1)]; }

// Harmonic amplitudes of the looped waveforms; h starts at 1.
using Spectrum = double (*)(int h);
double saw_spectrum(int h) { return 1.0 / h; }
double soft_saw_spectrum(int h) { return (1.0 / h) / (1.0 + (h / 6.0) * (h / 6.0)); }
double pulse_spectrum(int h) {  // 25 % pulse: 2/(h pi) * sin(pi h / 4)
    return sine(pi * h * 0.25) / h;
}

struct Voice {
    int cycles;  // whole cycles within the loop
    int harmonics;
    Spectrum spectrum;
    double gain;
};

// Additive synthesis of a seamless loop of `length` frames (a power of two up to 65536): every
// partial completes a whole number of cycles, so the end joins the start without a click.
std::vector<double> additive_loop(int length, const std::vector<Voice>& voices) {
    const std::uint64_t step_unit = static_cast<std::uint64_t>(table_size / length);
    std::vector<double> out(static_cast<std::size_t>(length), 0.0);
    for (const Voice& v : voices)
        for (int h = 1; h <= v.harmonics; ++h) {
            const double a = v.spectrum(h) * v.gain;
            if (a == 0.0) continue;
            const std::uint64_t step = step_unit * static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(v.cycles);
            for (int i = 0; i < length; ++i)
                out[static_cast<std::size_t>(i)] += a * table_sine(step * static_cast<std::uint64_t>(i));
        }
    return out;
}

std::vector<std::int16_t> to_pcm(const std::vector<double>& in, double peak_fraction) {
    double peak = 1e-9;
    for (double v : in) peak = std::max(peak, std::fabs(v));
    const double scale = 32767.0 * peak_fraction / peak;
    std::vector<std::int16_t> out;
    out.reserve(in.size());
    for (double v : in) {
        const double s = std::clamp(std::floor(v * scale + 0.5), -32768.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(s));
    }
    return out;
}

xm::Instrument looped(const std::string& name, int length, const std::vector<Voice>& voices) {
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = to_pcm(additive_loop(length, voices), 0.95);
    ins.sample.loop = xm::Loop::forward;
    ins.sample.loop_start = 0;
    ins.sample.loop_length = static_cast<std::uint32_t>(length);
    ins.sample.relative_note = tone_relative_note;
    return ins;
}

// A low-pass sweep baked into a sample: the seamless loop `raw` (periods of period frames) is
// played through a resonant two-pole state-variable low-pass whose cutoff falls from `from` to
// `to` harmonics of C-4 with time constant `tau` frames, and holds `to` from frame `sweep` on.
// The sample is the sweep followed by one length of `raw` at the held cutoff: the filter has
// settled by then, so that length joins itself and is the sample's loop.
struct Sweep {
    int sweep;  // frames before the loop; the cutoff holds for the last quarter of them
    double from, to, tau;
    double damping;  // 2 is no resonance; lower rings at the cutoff
};

std::vector<double> swept(const std::vector<double>& raw, const Sweep& sw) {
    const std::size_t loop = raw.size();
    std::vector<double> out(static_cast<std::size_t>(sw.sweep) + loop);
    double low = 0.0, band = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool held = static_cast<int>(i) >= sw.sweep * 3 / 4;
        const double harmonic =
            held ? sw.to : sw.to + (sw.from - sw.to) * exponential(-static_cast<double>(i) / sw.tau);
        const double f = 2.0 * sine(pi * harmonic / period);
        const double x = raw[i % loop];
        low += f * band;
        const double high = x - low - sw.damping * band;
        band += f * high;
        out[i] = low;
    }
    return out;
}

xm::Instrument swept_loop(const std::string& name, int length, const std::vector<Voice>& voices, const Sweep& sw) {
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = to_pcm(swept(additive_loop(length, voices), sw), 0.95);
    ins.sample.loop = xm::Loop::forward;
    ins.sample.loop_start = static_cast<std::uint32_t>(sw.sweep);
    ins.sample.loop_length = static_cast<std::uint32_t>(length);
    ins.sample.relative_note = tone_relative_note;
    return ins;
}

// A one-shot sound that rises from silence over its first half millisecond and whose last 10 ms
// fade to silence, so that neither starting nor cutting it off makes a click.
xm::Instrument one_shot(const std::string& name, std::vector<double> wave) {
    const std::size_t attack = std::min(wave.size(), static_cast<std::size_t>(one_shot_rate * 0.0005));
    for (std::size_t i = 0; i < attack; ++i) wave[i] *= static_cast<double>(i) / static_cast<double>(attack);
    const std::size_t tail = std::min(wave.size(), static_cast<std::size_t>(one_shot_rate * 0.010));
    for (std::size_t i = 0; i < tail; ++i)
        wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(tail);
    xm::Instrument ins;
    ins.name = name;
    ins.sample.data = to_pcm(wave, 0.95);
    ins.sample.relative_note = tone_relative_note;
    return ins;
}

int frames(double seconds) { return static_cast<int>(seconds * one_shot_rate); }

// Kick: a sine whose pitch falls from 170 Hz to 52 Hz, a short click, and a body that dies in
// ~0.22 s, short enough to leave the bass its own low end between beats.
std::vector<double> kick() {
    std::vector<double> w(static_cast<std::size_t>(frames(0.26)));
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double freq = 52.0 + 118.0 * exponential(-t / 0.025);
        phase += 2.0 * pi * freq / one_shot_rate;
        const double body = sine(phase) * exponential(-t / 0.07);
        const double click = t < 0.004 ? (1.0 - t / 0.004) * 0.5 : 0.0;
        double v = body + click * sine(phase * 7.0);
        v = v * 1.4;
        v = v / (1.0 + std::fabs(v) * 0.4);  // gentle saturation for punch
        w[i] = v;
    }
    return w;
}

// Snare: a 185 Hz tone for the body and band-limited noise for the rattle.
std::vector<double> snare() {
    Noise noise(0x5A3E01u);
    std::vector<double> w(static_cast<std::size_t>(frames(0.28)));
    double low = 0.0, previous = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        phase += 2.0 * pi * (185.0 + 60.0 * exponential(-t / 0.01)) / one_shot_rate;
        const double tone = sine(phase) * exponential(-t / 0.05);
        const double n = noise.next();
        low += (n - low) * 0.45;             // tame the very top
        const double band = low - previous;  // and the bottom
        previous = previous + (low - previous) * 0.08;
        w[i] = 0.8 * tone + 1.3 * band * exponential(-t / 0.075);
    }
    return w;
}

// Hats: high-passed noise with a short or a long decay.
std::vector<double> hat(double seconds, double decay, std::uint32_t seed) {
    Noise noise(seed);
    std::vector<double> w(static_cast<std::size_t>(frames(seconds)));
    double previous = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double n = noise.next();
        const double high = n - previous;
        previous = n;
        w[i] = high * exponential(-t / decay);
    }
    return w;
}

// Crash: bright noise with a slow shimmer and a long tail.
std::vector<double> crash() {
    Noise noise(0xC4A5Bu);
    std::vector<double> w(static_cast<std::size_t>(frames(1.3)));
    double previous = 0.0, smooth = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double n = noise.next();
        smooth += (n - smooth) * 0.7;
        const double high = smooth - previous;
        previous = smooth;
        const double shimmer = 1.0 + 0.3 * sine(2.0 * pi * 7.0 * t);
        w[i] = high * shimmer * exponential(-t / 0.45) * (t < 0.002 ? t / 0.002 : 1.0);
    }
    return w;
}

// Bell: two-operator FM with an inharmonic modulator whose depth dies away faster than the tone.
std::vector<double> bell() {
    const double base = one_shot_rate / period;  // the pitch C-4 plays at
    std::vector<double> w(static_cast<std::size_t>(frames(1.6)));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double index = 0.3 + 2.2 * exponential(-t / 0.18);
        const double modulator = sine(2.0 * pi * base * 3.5 * t);
        const double carrier = sine(2.0 * pi * base * t + index * modulator);
        const double octave = 0.25 * sine(2.0 * pi * base * 2.0 * t) * exponential(-t / 0.25);
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        w[i] = (carrier * exponential(-t / 0.55) + octave) * attack;
    }
    return w;
}

// Deep kick: a longer body that settles on 44 Hz, for the grooves that carry the most weight.
std::vector<double> deep_kick() {
    std::vector<double> w(static_cast<std::size_t>(frames(0.42)));
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double freq = 44.0 + 96.0 * exponential(-t / 0.035);
        phase += 2.0 * pi * freq / one_shot_rate;
        const double body = sine(phase) * exponential(-t / 0.14);
        const double click = t < 0.003 ? (1.0 - t / 0.003) * 0.3 : 0.0;
        double v = (body + click * sine(phase * 5.0)) * 3.0;
        v = v / (1.0 + std::fabs(v) * 0.9);  // driven harder than the short kick: a fuller body
        w[i] = v;
    }
    return w;
}

// Clap: three quick bursts of mid-band noise and a short tail, as hands that do not quite meet.
std::vector<double> clap() {
    Noise noise(0xC1A9u);
    std::vector<double> w(static_cast<std::size_t>(frames(0.22)));
    double low = 0.0, previous = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double n = noise.next();
        low += (n - low) * 0.3;
        const double band = low - previous;
        previous += (low - previous) * 0.15;
        double env = exponential(-t / 0.06);
        for (double burst : {0.0, 0.011, 0.022})
            if (t >= burst && t < burst + 0.008) env += exponential(-(t - burst) / 0.003);
        w[i] = band * env;
    }
    return w;
}

// Tom: a sine falling a fourth, with a breath of noise on the stroke; C-4 sounds at 130 Hz.
std::vector<double> tom() {
    Noise noise(0x70A1u);
    std::vector<double> w(static_cast<std::size_t>(frames(0.5)));
    double phase = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        const double freq = 98.0 + 32.0 * exponential(-t / 0.06);
        phase += 2.0 * pi * freq / one_shot_rate;
        w[i] = sine(phase) * exponential(-t / 0.16) + 0.15 * noise.next() * exponential(-t / 0.01);
    }
    return w;
}

// Rim: a short knock of two inharmonic partials.
std::vector<double> rim() {
    std::vector<double> w(static_cast<std::size_t>(frames(0.08)));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / one_shot_rate;
        w[i] = (sine(2.0 * pi * 820.0 * t) + 0.6 * sine(2.0 * pi * 1370.0 * t)) * exponential(-t / 0.012);
    }
    return w;
}

// Odd harmonics falling with their square: a triangle, hollow and soft.
double triangle_spectrum(int h) { return h % 2 == 0 ? 0.0 : 1.0 / (static_cast<double>(h) * h); }
// A fundamental with a little of its octave and twelfth: a warm, dark tone.
double warm_spectrum(int h) { return h == 1 ? 1.0 : h == 2 ? 0.35 : h == 3 ? 0.12 : 0.0; }

xm::Envelope envelope(std::vector<std::pair<std::uint16_t, std::uint16_t>> points, int sustain = -1) {
    return xm::Envelope{std::move(points), sustain};
}

}  // namespace

double Noise::next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<std::int32_t>(state_ >> 8) - 0x800000) / 8388608.0;
}

// sin by range reduction to [-pi/2, pi/2] and a Taylor series (error below 1e-11 there).
double sine(double x) {
    const double turns = std::floor(x / (2.0 * pi) + 0.5);
    x -= turns * 2.0 * pi;  // now in [-pi, pi]
    if (x > pi / 2.0) x = pi - x;
    if (x < -pi / 2.0) x = -pi - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 8; ++n) {
        term = -term * x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// e^x as 2^k * e^r with |r| <= ln2/2; ldexp is exact.
double exponential(double x) {
    constexpr double ln_2 = 0.69314718055994530942;
    if (x < -700.0) return 0.0;
    const double k = std::floor(x / ln_2 + 0.5);
    const double r = x - k * ln_2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

std::vector<xm::Instrument> make_instruments() {
    std::vector<xm::Instrument> bank;

    xm::Instrument k = one_shot("kick", kick());
    xm::Instrument s = one_shot("snare", snare());
    // The hats sit well to either side of the centre, the closed right and the open left, the
    // crash left of the centre opposite the bell.
    xm::Instrument ch = one_shot("closed hat", hat(0.09, 0.018, 0x1234567u));
    ch.sample.panning = 196;
    xm::Instrument oh = one_shot("open hat", hat(0.40, 0.11, 0x7654321u));
    oh.sample.panning = 68;
    xm::Instrument cr = one_shot("crash", crash());
    cr.sample.panning = 84;

    // Bass: a saw with its sub-octave sine, and a second saw 13 cents sharp whose beat against
    // the first sweeps the tone once per loop: 128 and 129 saw cycles and 64 sine cycles in
    // a 16384-frame loop (about half a second at C-4). Each note opens bright and a resonant
    // low-pass closes over it, from the 20th harmonic to the 6th in about 0.1 s at A-2; the
    // held cutoff leaves the tone as soft as a saw rolled off above its 6th harmonic.
    xm::Instrument bass =
        swept_loop("bass", 128 * period,
                   {{128, 28, soft_saw_spectrum, 0.7}, {129, 20, soft_saw_spectrum, 0.45}, {64, 1, saw_spectrum, 0.9}},
                   {6144, 20.0, 6.0, 1500.0, 0.55});
    bass.volume_envelope = envelope({{0, 64}, {3, 58}, {10, 36}, {20, 16}, {40, 0}});
    bass.fadeout = 3000;

    // Lead: two detuned 25 % pulses, 128 and 129 cycles in one loop, for a slow chorus beat.
    xm::Instrument lead =
        looped("lead", 128 * period,
               {{128, 10, pulse_spectrum, 1.0}, {129, 10, pulse_spectrum, 0.8}, {256, 6, saw_spectrum, 0.15}});
    lead.volume_envelope = envelope({{0, 64}, {6, 54}, {30, 46}}, 2);
    lead.fadeout = 1800;
    lead.sample.panning = lead_panning;
    lead.vibrato_type = 0;
    lead.vibrato_sweep = 40;
    lead.vibrato_depth = 3;
    lead.vibrato_rate = 12;

    // Arpeggio: a plucked pulse whose width sweeps: a saw less the same saw one cycle sharper over
    // the loop, 64 and 65 cycles in 8192 frames, so the pulse narrows and widens four times a
    // second at C-4. A low-pass closes on each pluck, from the 16th harmonic to the 5th.
    xm::Instrument arp = swept_loop("arp", 64 * period, {{64, 20, saw_spectrum, 1.0}, {65, 20, saw_spectrum, -1.0}},
                                    {8192, 16.0, 5.0, 1800.0, 1.0});
    arp.volume_envelope = envelope({{0, 64}, {3, 44}, {12, 20}, {30, 6}, {48, 0}});
    arp.sample.panning = 104;  // the notes themselves step from side to side

    // Pad: three slightly detuned soft saws (255, 256 and 257 cycles), slow attack and release.
    xm::Instrument pad = looped(
        "pad", 256 * period,
        {{255, 14, soft_saw_spectrum, 1.0}, {256, 14, soft_saw_spectrum, 1.0}, {257, 14, soft_saw_spectrum, 1.0}});
    pad.volume_envelope = envelope({{0, 0}, {16, 64}, {60, 52}}, 2);
    pad.fadeout = 500;

    xm::Instrument b = one_shot("bell", bell());
    b.sample.panning = 184;

    // Stab: a bright detuned saw chord hit with a fast decay.
    xm::Instrument stab = looped("stab", 128 * period, {{128, 16, saw_spectrum, 1.0}, {129, 16, saw_spectrum, 1.0}});
    stab.volume_envelope = envelope({{0, 64}, {4, 44}, {12, 18}, {24, 0}});

    xm::Instrument dk = one_shot("deep kick", deep_kick());
    xm::Instrument cl = one_shot("clap", clap());
    cl.sample.panning = 150;
    xm::Instrument tm = one_shot("tom", tom());
    xm::Instrument rm = one_shot("rim", rim());
    rm.sample.panning = 160;

    // Sub bass: a plain sine, 64 cycles in the loop, so it sounds an octave under the note as the
    // bass's own sub-octave does; it follows the bass and carries the low end alone.
    xm::Instrument sub = looped("sub bass", 128 * period, {{64, 1, saw_spectrum, 1.0}});
    sub.volume_envelope = envelope({{0, 64}, {8, 60}, {40, 44}, {90, 0}});
    sub.fadeout = 3000;

    // Soft lead: two triangles a few cents apart, a flute over the calm sections.
    xm::Instrument soft =
        looped("soft lead", 128 * period, {{128, 9, triangle_spectrum, 1.0}, {129, 9, triangle_spectrum, 0.6}});
    soft.volume_envelope = envelope({{0, 0}, {3, 64}, {12, 52}, {40, 44}}, 3);
    soft.fadeout = 1200;
    soft.sample.panning = lead_panning;
    soft.vibrato_sweep = 60;
    soft.vibrato_depth = 4;
    soft.vibrato_rate = 10;

    // Saw lead: two rounded saws, 128 and 129 cycles, for the final chorus's own melody.
    xm::Instrument saw =
        looped("saw lead", 128 * period, {{128, 12, soft_saw_spectrum, 1.0}, {129, 12, soft_saw_spectrum, 0.7}});
    saw.volume_envelope = envelope({{0, 64}, {5, 56}, {30, 48}}, 2);
    saw.fadeout = 1500;
    saw.sample.panning = lead_panning;
    saw.vibrato_sweep = 40;
    saw.vibrato_depth = 3;
    saw.vibrato_rate = 12;

    // Warm pad: three detuned warm tones, slower still than the pad.
    xm::Instrument warm =
        looped("warm pad", 256 * period,
               {{255, 3, warm_spectrum, 1.0}, {256, 3, warm_spectrum, 1.0}, {257, 3, warm_spectrum, 1.0}});
    warm.volume_envelope = envelope({{0, 0}, {24, 64}, {80, 56}}, 2);
    warm.fadeout = 400;

    bank = {k, s, ch, oh, cr, bass, lead, arp, pad, b, stab, dk, cl, tm, rm, sub, soft, saw, warm};
    return bank;
}

}  // namespace synth
