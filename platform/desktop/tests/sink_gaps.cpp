// Finding the runs of digital silence in a recording of the sink.
#include "sink_gaps.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool silent_frame(const std::vector<int16_t>& samples, size_t frame, int channels) {
    for (int channel = 0; channel < channels; ++channel)
        if (samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)] != 0) return false;
    return true;
}

uint32_t little_u32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t little_u16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// An odd last byte is dropped; each pair of bytes is read as a little-endian two's-complement
// sample.
void samples_from(const uint8_t* bytes, size_t length, std::vector<int16_t>& samples) {
    samples.resize(length / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(little_u16(bytes + 2 * i));
}

}  // namespace

// A trailing partial frame is ignored, and an all-silent recording yields no gaps. Example: one
// channel 0,0,5,0,0,0,7,0 with least_frames 2 has sound from frame 2 to frame 6, and the silence
// at frames 3 to 5 gives the gap {3, 3}.
std::vector<SinkGap> find_sink_gaps(const std::vector<int16_t>& samples, int channels, size_t least_frames) {
    std::vector<SinkGap> gaps;
    if (channels <= 0) return gaps;
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t first_sound = 0;
    while (first_sound < frames && silent_frame(samples, first_sound, channels)) ++first_sound;
    size_t end_of_sound = frames;
    while (end_of_sound > first_sound && silent_frame(samples, end_of_sound - 1, channels)) --end_of_sound;
    size_t frame = first_sound;
    while (frame < end_of_sound) {
        if (!silent_frame(samples, frame, channels)) {
            ++frame;
            continue;
        }
        const size_t start = frame;
        while (frame < end_of_sound && silent_frame(samples, frame, channels)) ++frame;
        if (frame - start >= least_frames) gaps.push_back({start, frame - start});
    }
    return gaps;
}

bool read_sound_samples(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate,
                        std::string& reason) {
    std::ifstream file(path, std::ios::binary);
    // Each failure sets `reason` and returns false through the comma operator.
    if (!file) return reason = "cannot open " + path, false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                     std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    // Raw files leave `channels` and `rate` as the caller passed them.
    if (!wav) {
        samples_from(bytes.data(), bytes.size(), samples);
        return true;
    }
    bool format_seen = false;
    size_t at = 12;
    // Chunks are a four-byte id, a little-endian size and the body, padded to an even length; the
    // walk stops when fewer than 8 bytes remain.
    while (at + 8 <= bytes.size()) {
        const uint32_t size = little_u32(bytes.data() + at + 4);
        const size_t body = at + 8;
        // A size reaching past the end of the file is cut to the bytes there, so a data chunk
        // whose size overstates the file still yields the samples present.
        const size_t length = std::min<size_t>(size, bytes.size() - body);
        // In fmt, format tag 1 is PCM, the channel count is at offset 2, the rate at 4 and the
        // bits per sample at 14; a chunk shorter than 16 bytes is passed over.
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && length >= 16) {
            if (little_u16(bytes.data() + body) != 1 || little_u16(bytes.data() + body + 14) != 16)
                return reason = path + " is not 16-bit PCM", false;
            channels = little_u16(bytes.data() + body + 2);
            rate = static_cast<int>(little_u32(bytes.data() + body + 4));
            format_seen = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!format_seen) return reason = path + " has its data before its format", false;
            samples_from(bytes.data() + body, length, samples);
            return true;
        }
        at = body + size + (size & 1);
    }
    return reason = path + " holds no sound", false;
}
