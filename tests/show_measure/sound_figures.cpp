// Level range, spectral centroid and low-end share of a stereo mix.
#include "sound_figures.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// Compared with the mean power of the mono mix, which peaks near ±1, so a full-scale square wave
// would read 0 dB.
constexpr double kGateDb = -60.0;
constexpr int block_samples = 2048;  // 46 ms at 44.1 kHz

// The floor keeps log10 off zero: digital silence reads -200 dB instead of minus infinity, so the
// gate always drops it.
double to_db(double power) { return 10.0 * std::log10(std::max(power, 1e-20)); }

// In-place radix-2 transform of a power-of-two length.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // First pass puts elements in bit-reversed index order; j tracks i reversed by carrying from
    // the top bit down, and swapping only when i < j moves each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each stage doubles len and joins pairs of half-length transforms; the twiddle w is advanced
    // by multiplying by step rather than by calling cos and sin for every k.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

}  // namespace

SoundFigures measure_sound(const std::vector<int16_t>& stereo, int rate) {
    SoundFigures out;
    std::vector<double> mono(stereo.size() / 2);
    // The channel sum over 65536 is their mean scaled to about ±1: two samples of 32767 give
    // 0.99997.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;

    // 3-second RMS, windows one after another.
    const size_t window = static_cast<size_t>(rate) * 3;
    double loudest = -1e9, quietest = 1e9;
    // Windows do not overlap, and a tail shorter than one window (132300 samples at 44100 Hz) is
    // dropped.
    for (size_t at = 0; at + window <= mono.size(); at += window) {
        double power = 0.0;
        for (size_t i = at; i < at + window; ++i) power += mono[i] * mono[i];
        const double db = to_db(power / static_cast<double>(window));
        if (db < kGateDb) continue;
        loudest = std::max(loudest, db);
        quietest = std::min(quietest, db);
        ++out.windows;
    }
    out.rms_range_db = out.windows == 0 ? 0.0 : loudest - quietest;

    // Hann-windowed blocks, half overlapped: each block's centroid, and the
    // energy below and above 150 Hz over all of them.
    std::vector<double> hann(block_samples);
    for (int i = 0; i < block_samples; ++i)
        hann[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / block_samples);
    const double bin_hz = static_cast<double>(rate) / block_samples;
    std::vector<double> centroids;
    double low = 0.0, total = 0.0;
    std::vector<std::complex<double>> spectrum(block_samples);
    // Blocks advance by 1024 samples, and the gate uses the unwindowed power, so the Hann taper
    // does not lower a block's level.
    for (size_t at = 0; at + block_samples <= mono.size(); at += block_samples / 2) {
        double power = 0.0;
        for (int i = 0; i < block_samples; ++i) {
            const double v = mono[at + static_cast<size_t>(i)];
            power += v * v;
            spectrum[static_cast<size_t>(i)] = v * hann[static_cast<size_t>(i)];
        }
        if (to_db(power / block_samples) < kGateDb) continue;
        fft(spectrum);
        double weighted = 0.0, power_sum = 0.0;
        // DC and bins from Nyquist up are skipped; at 21.53 Hz per bin, bins 1 to 6 fall below 150
        // Hz, since 7 × 21.53 = 150.7.
        for (int k = 1; k < block_samples / 2; ++k) {
            const double power = std::norm(spectrum[static_cast<size_t>(k)]);
            const double hz = k * bin_hz;
            weighted += hz * power;
            power_sum += power;
            total += power;
            if (hz < 150.0) low += power;
        }
        if (power_sum > 0.0) centroids.push_back(weighted / power_sum);
    }
    if (!centroids.empty()) {
        // With an even count, such as 4 centroids, index size/2 is 2, the upper of the two middle
        // values.
        std::nth_element(centroids.begin(), centroids.begin() + static_cast<long>(centroids.size() / 2),
                         centroids.end());
        out.centroid_median_hz = centroids[centroids.size() / 2];
    }
    // low and total are summed over every gated block, so this is a share of summed energy, not a
    // mean of per-block shares.
    out.low_share = total > 0.0 ? low / total : 0.0;
    return out;
}
