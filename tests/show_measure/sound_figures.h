// Figures of a cycle's sound as a listener meets them: how far its level
// moves over the cycle, where the weight of its spectrum sits, and how much
// of its energy lies in the low end.
#pragma once

#include <cstdint>
#include <vector>

struct SoundFigures {
    double rms_range_db = 0.0;        // loudest less quietest 3-second RMS, in dB
    double centroid_median_hz = 0.0;  // median power-weighted spectral centroid of 46 ms blocks not silent
    double low_share = 0.0;           // share of the energy below 150 Hz
    int windows = 0;                  // 3-second windows counted in the range
};

// Measures interleaved 16-bit stereo at `rate` Hz. Windows and blocks below
// -60 dBFS (silence, the ends of a fade) are left out of the range and the
// centroid, as a loudness meter's absolute gate leaves them out.
SoundFigures measure_sound(const std::vector<int16_t>& stereo, int rate);
