// sink_gaps RECORDING LEAST_MS [CHANNELS RATE]: prints every gap in a
// recording of the sink (a run of digital silence of at least LEAST_MS
// inside the music) and exits 1 when there is one. A WAV file says its own
// channels and rate; raw 16-bit little-endian samples need them given.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sink_gaps.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: sink_gaps RECORDING LEAST_MS [CHANNELS RATE]\n");
        return 2;
    }
    std::vector<int16_t> samples;
    int channels = argc == 5 ? std::atoi(argv[3]) : 0;
    int rate = argc == 5 ? std::atoi(argv[4]) : 0;
    std::string reason;
    if (!read_sound_samples(argv[1], samples, channels, rate, reason)) {
        std::fprintf(stderr, "sink_gaps: %s\n", reason.c_str());
        return 2;
    }
    if (channels <= 0 || rate <= 0) {
        std::fprintf(stderr, "sink_gaps: a raw recording needs its channels and rate\n");
        return 2;
    }
    const double least_ms = std::atof(argv[2]);
    const auto least_frames = static_cast<size_t>(least_ms * rate / 1000.0);
    const std::vector<SinkGap> gaps = find_sink_gaps(samples, channels, least_frames < 1 ? 1 : least_frames);
    double total_ms = 0;
    for (const SinkGap& gap : gaps) {
        const double ms = 1000.0 * static_cast<double>(gap.frames) / rate;
        total_ms += ms;
        std::printf("gap at %.3f s: %.1f ms\n", static_cast<double>(gap.first_frame) / rate, ms);
    }
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::printf("%zu gaps of at least %.1f ms, %.1f ms in all, in %.1f s recorded\n", gaps.size(), least_ms, total_ms,
                static_cast<double>(frames) / rate);
    return gaps.empty() ? 0 : 1;
}
