// Finds the gaps in a recording of the music: runs of digital silence (every
// channel exactly zero) between its first and last sound. The show's music
// never falls silent to the sample, so a run of silence inside it is where
// the sink had nothing from the stream: the stream ran dry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SinkGap {
    size_t first_frame;  // the first silent frame
    size_t frames;       // how long the silence lasts
};

// The runs of at least `least_frames` silent frames in interleaved 16-bit
// samples of `channels` channels, leaving out the silence before the first
// sound and after the last.
std::vector<SinkGap> find_sink_gaps(const std::vector<int16_t>& samples, int channels, size_t least_frames);

// Reads 16-bit little-endian samples from a WAV file (its "data" chunk, its
// channel count and rate from "fmt ") or, for any other name, raw samples.
// False with a reason when the file cannot be read or the WAV file is not
// 16-bit PCM.
bool read_sound_samples(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate,
                        std::string& reason);
