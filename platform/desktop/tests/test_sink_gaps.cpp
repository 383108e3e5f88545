// The gap finder on short made-up recordings: music (never silent to the
// sample) with silence put in at known places.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sink_gaps.h"

namespace {

// Stereo frames of a tone that never hits zero on both channels at once.
std::vector<int16_t> music(size_t frames) {
    // The left channel runs 1000 to 2920 and is never zero. The right channel reaches zero when i
    // % 31 is 30, since -3000 + 30*100 = 0, so no frame is silent on both channels.
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<int16_t>(1000 + static_cast<int>(i % 97) * 20);
        samples[2 * i + 1] = static_cast<int16_t>(-3000 + static_cast<int>(i % 31) * 100);
    }
    return samples;
}

// Zeroes both channels of frames first through first + frames - 1.
void silence(std::vector<int16_t>& samples, size_t first, size_t frames) {
    std::fill(samples.begin() + static_cast<ptrdiff_t>(2 * first),
              samples.begin() + static_cast<ptrdiff_t>(2 * (first + frames)), 0);
}

// Both lists hold pairs of the first frame and the frame count, in the order the gaps occur in the
// recording.
struct Case {
    const char* name;
    std::vector<std::pair<size_t, size_t>> silences;  // first frame, frames
    std::vector<std::pair<size_t, size_t>> gaps;      // what must be found
};

class SinkGaps : public testing::TestWithParam<Case> {};

TEST_P(SinkGaps, FindsEverySilentRunInsideTheMusicAndNoOther) {
    std::vector<int16_t> samples = music(10000);
    for (const auto& [first, frames] : GetParam().silences) silence(samples, first, frames);
    // The arguments are two channels and a run length of 44 frames. Because of that, the 44-frame
    // silence counts as a gap and the 43-frame one does not.
    const std::vector<SinkGap> found = find_sink_gaps(samples, 2, 44);
    ASSERT_EQ(found.size(), GetParam().gaps.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first_frame, GetParam().gaps[i].first) << i;
        EXPECT_EQ(found[i].frames, GetParam().gaps[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, SinkGaps,
    testing::Values(Case{"unbroken", {}, {}},
                    Case{"one_gap", {{5000, 500}}, {{5000, 500}}},
                    Case{"two_gaps", {{1000, 44}, {7000, 2000}}, {{1000, 44}, {7000, 2000}}},
                    Case{"too_short_to_count", {{3000, 43}}, {}},
                    Case{"silence_before_and_after_the_music", {{0, 800}, {9000, 1000}}, {}},
                    Case{"gap_after_leading_silence", {{0, 800}, {800 + 100, 300}}, {{900, 300}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A frame counts as silent only when every channel is zero.
TEST(SinkGaps, OneSilentChannelIsNoGap) {
    std::vector<int16_t> samples = music(4000);
    for (size_t i = 1000; i < 3000; ++i) samples[2 * i] = 0;  // the left channel alone
    EXPECT_TRUE(find_sink_gaps(samples, 2, 44).empty());
    for (size_t i = 1000; i < 3000; ++i) samples[2 * i + 1] = 0;
    const std::vector<SinkGap> found = find_sink_gaps(samples, 2, 44);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first_frame, 1000u);
    EXPECT_EQ(found[0].frames, 2000u);
}

TEST(SinkGaps, ReadsTheSamplesOfAWavFileAfterAnyOtherChunk) {
    const std::string path = testing::TempDir() + "sink_gaps_test.wav";
    {
        std::ofstream file(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.put(static_cast<char>(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { file.put(static_cast<char>(v)); file.put(static_cast<char>(v >> 8)); };
        file.write("RIFF", 4);
        // The RIFF size counts "WAVE" (4), the fmt chunk with its header (24), the LIST chunk with
        // its header and padded body (12), the data header (8) and the data (8).
        u32(4 + 24 + 12 + 8 + 8);
        file.write("WAVE", 4);
        file.write("fmt ", 4);
        u32(16);
        u16(1);
        u16(2);
        // Block align 4 is two channels of two bytes each, so the byte rate is 48000 * 4.
        u32(48000);
        u32(48000 * 4);
        u16(4);
        u16(16);
        file.write("LIST", 4);
        u32(3);  // an odd size: padded to 4
        file.write("abc\0", 4);
        file.write("data", 4);
        u32(8);
        // Two stereo frames, including -32768, to check that the full signed range reads back.
        for (int16_t v : {int16_t{1}, int16_t{-2}, int16_t{0}, int16_t{-32768}}) u16(static_cast<uint16_t>(v));
    }
    std::vector<int16_t> samples;
    int channels = 0;
    int rate = 0;
    std::string reason;
    ASSERT_TRUE(read_sound_samples(path, samples, channels, rate, reason)) << reason;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(samples, (std::vector<int16_t>{1, -2, 0, -32768}));
    // Deletes the temporary file so later runs start without it.
    std::remove(path.c_str());
}

}  // namespace
