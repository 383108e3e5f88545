// The words the mixer and the sound devices share: the format samples are
// mixed and played in, the set-up's mixing choice, and a music sync placed
// on the sample timeline. Nothing here mixes or plays.
#pragma once

#include <cstddef>
#include <cstdint>

// How the mixer reads between a sample's points.
enum class Interpolation : uint8_t { nearest, linear, spline };

// Interleaved sample frames (left, right when stereo); 16-bit samples signed
// in the machine's byte order, 8-bit samples unsigned with 128 as silence.
struct SoundFormat {
    int rate = 44100;  // sample frames per second
    bool stereo = true;
    bool sixteen_bit = true;

    int channels() const { return stereo ? 2 : 1; }
    size_t frame_bytes() const { return static_cast<size_t>(channels()) * (sixteen_bit ? 2u : 1u); }
    uint8_t silence_byte() const { return sixteen_bit ? 0 : 0x80; }
};

// What the set-up chooses: the device's format, and how the mixer reads the
// instruments' samples.
struct MixSettings {
    SoundFormat format;  // 44100 Hz, stereo, 16 bits
    Interpolation interpolation = Interpolation::linear;
};

// A sync command placed on a sample timeline: the music engine counts from
// the player's first sample, the emulated PC and the hosts from the first
// sample of the stream.
struct TimedSync {
    uint64_t sample;    // sample frame at which the row's tick begins
    uint32_t position;  // song position (order index)
    uint32_t pattern;
    uint32_t row;
    uint32_t channel;
    uint8_t value;
};
