// Videos for video sites and for archives: the lossless master, the lower
// frame rates, the 3200x2400 picture and the upload's sound and coding,
// each checked in what ffmpeg decodes from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/capture/tests/capture_run.h"
#include "platform/capture/tests/video_probe.h"
#include "platform/capture/video_planes.h"

using namespace capture_test;

namespace {

#define REQUIRE_TOOLS()                                                                              \
    do {                                                                                             \
        ASSERT_TRUE(show_files_present()) << "the show's files are missing from " SHOW_DIR;          \
        ASSERT_EQ(std::system("ffprobe -version > /dev/null 2>&1"), 0) << "ffprobe is needed";      \
    } while (0)

constexpr size_t source_pixels = 320 * 200;

// The display frame showing at a video frame's instant k / fps, counted from
// the clip's first: the last one whose start, n * 1796 / 125875 s, is not
// after it. fps 0: the display's own rate.
uint64_t showing_at(uint64_t k, uint64_t fps) {
    if (fps == 0) return k;
    uint64_t n = 0;
    while ((n + 1) * 1796 * fps <= k * 125875) ++n;
    return n;
}

// Video frames whose instants fall within `display_frames` display frames.
uint64_t video_frames_for(uint64_t display_frames, uint64_t fps) {
    uint64_t k = 0;
    while (showing_at(k, fps) < display_frames) ++k;
    return k;
}

std::string frame_name(const fs::path& dir, uint64_t index) {
    const std::string number = std::to_string(index);
    return (dir / ("frame-" + std::string(6 - number.size(), '0') + number + ".png")).string();
}

// A captured PNG frame as the RGB rows a decoder gives.
std::string png_as_rgb(const fs::path& path) {
    const IndexedPng png = read_indexed_png(path);
    if (!png.valid || png.indices.size() != source_pixels) return "";
    std::string rgb;
    for (uint8_t index : png.indices)
        for (int c = 0; c < 3; ++c) rgb += static_cast<char>(png.palette[3 * index + c]);
    return rgb;
}

struct MasterCase {
    const char* name;
    uint64_t fps;  // 0: the display's own rate
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class CaptureMaster : public ::testing::TestWithParam<MasterCase> {};

// The rotozoomer changes every pixel every frame, so a frame shown in the
// wrong place cannot pass for the right one.
TEST_P(CaptureMaster, DecodesToTheCapturedFramesExactly) {
    REQUIRE_TOOLS();
    const MasterCase& c = GetParam();
    constexpr uint64_t first = 5000, count = 40;
    std::vector<std::string> words{"--dir",  SHOW_DIR,   "--video", "master.mkv",
                                   "--quality", "lossless", "--frames", "frames",
                                   "--range", std::to_string(first) + ":" + std::to_string(first + count - 1),
                                   "--threads", "2"};
    if (c.fps != 0) words.insert(words.end(), {"--fps", std::to_string(c.fps)});
    ScratchDir dir, again;
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path master = dir / "master.mkv";

    EXPECT_EQ(probe(master, "v:0", "codec_name"), "ffv1");
    EXPECT_EQ(probe(master, "v:0", "width"), "320");
    EXPECT_EQ(probe(master, "v:0", "height"), "200");
    EXPECT_EQ(probe(master, "v:0", "sample_aspect_ratio"), "5:6");
    EXPECT_EQ(probe(master, "v:0", "display_aspect_ratio"), "4:3");
    EXPECT_EQ(probe(master, "a:0", "codec_name"), "flac");

    std::vector<std::string> captured;
    for (uint64_t n = first; n < first + count; ++n) captured.push_back(png_as_rgb(frame_name(dir / "frames", n)));
    for (uint64_t n = 1; n < count; ++n) {
        ASSERT_FALSE(captured[n].empty()) << "frame " << first + n;
        ASSERT_NE(captured[n], captured[n - 1]) << "frames " << first + n - 1 << " and " << first + n << " alike";
    }

    const std::vector<std::string> decoded = decoded_frames(master, "rgb24", source_pixels * 3);
    ASSERT_EQ(decoded.size(), video_frames_for(count, c.fps));
    for (uint64_t k = 0; k < decoded.size(); ++k)
        EXPECT_TRUE(decoded[k] == captured[showing_at(k, c.fps)])
            << "video frame " << k << " is not display frame " << first + showing_at(k, c.fps);

    ASSERT_EQ(run_capture(again, words).status, 0);
    EXPECT_TRUE(read_bytes(master) == read_bytes(again / "master.mkv")) << "a second run gave another file";
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureMaster,
                         ::testing::Values(MasterCase{"display_rate", 0}, MasterCase{"fps60", 60},
                                           MasterCase{"fps50", 50}),
                         [](const ::testing::TestParamInfo<MasterCase>& info) { return std::string(info.param.name); });

// The largest distance of a decoded chroma sample from its own display
// pixel's colour, per display pixel, over one decoded 4:2:0 frame.
std::vector<int> chroma_error_by_pixel(const std::string& frame, int width, int height, const IndexedPng& png) {
    const int block_w = width / 320, block_h = height / 200;
    const size_t luma = static_cast<size_t>(width) * height;
    const uint8_t* blue = reinterpret_cast<const uint8_t*>(frame.data()) + luma;
    const uint8_t* red = blue + luma / 4;
    std::vector<int> worst(source_pixels, 0);
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            // The display pixel under the sample's first luma column.
            const size_t pixel = static_cast<size_t>(2 * y / block_h) * 320 + 2 * x / block_w;
            const uint8_t index = png.indices[pixel];
            const YCbCrFixed own =
                rgb_to_bt709(png.palette[3 * index], png.palette[3 * index + 1], png.palette[3 * index + 2]);
            const size_t i = static_cast<size_t>(y) * (width / 2) + x;
            const int error = std::max(std::abs(blue[i] - ((own.cb + 128) >> 8)), std::abs(red[i] - ((own.cr + 128) >> 8)));
            worst[pixel] = std::max(worst[pixel], error);
        }
    }
    return worst;
}

struct ChromaCase {
    const char* size;
    int width, height;
    bool clean;  // every pixel's chroma its own, within the codec's error
};

void PrintTo(const ChromaCase& c, std::ostream* os) { *os << c.size; }

class CaptureChroma : public ::testing::TestWithParam<ChromaCase> {};

TEST_P(CaptureChroma, StaysInsideEachPixelOnlyAt3200x2400) {
    REQUIRE_TOOLS();
    const ChromaCase& c = GetParam();
    // The lit rotozoomer: many small areas of strong, different colours.
    constexpr uint64_t first = 5600, last = 5603;
    const std::vector<std::string> words{"--dir",   SHOW_DIR, "--video",  "clip.mp4",
                                         "--size",  c.size,   "--frames", "frames",
                                         "--range", std::to_string(first) + ":" + std::to_string(last),
                                         "--threads", "2"};
    ScratchDir dir;
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(dir / "clip.mp4", "v:0", "width"), std::to_string(c.width));
    EXPECT_EQ(probe(dir / "clip.mp4", "v:0", "height"), std::to_string(c.height));
    const size_t frame_bytes = static_cast<size_t>(c.width) * c.height * 3 / 2;
    const std::vector<std::string> decoded = decoded_frames(dir / "clip.mp4", "yuv420p", frame_bytes);
    ASSERT_EQ(decoded.size(), last - first + 1);

    // The codec's error: x264 at CRF 17 moves a chroma sample of these
    // frames by up to 16 steps (of 224) in the B-frames, where the plasma
    // puts saturated red beside blue; at CRF 4 no sample is more than 4
    // steps off. A sample that took the mean of two pixels' colours lies
    // half their difference from either, often tens of steps.
    constexpr int codec_error = 16;
    for (uint64_t n = first; n <= last; ++n) {
        const IndexedPng png = read_indexed_png(frame_name(dir / "frames", n));
        ASSERT_TRUE(png.valid) << "frame " << n;
        const std::vector<int> worst = chroma_error_by_pixel(decoded[n - first], c.width, c.height, png);
        const size_t off =
            static_cast<size_t>(std::count_if(worst.begin(), worst.end(), [](int e) { return e > codec_error; }));
        const int largest = *std::max_element(worst.begin(), worst.end());
        if (c.clean) {
            EXPECT_LE(off, source_pixels / 10000) << "frame " << n << ": " << off << " pixels' colour strays, by up to "
                                                  << largest;
        } else {
            EXPECT_GT(off, source_pixels / 100) << "frame " << n << ": expected colour bleeding at odd block widths, "
                                                << "found " << off << " pixels, by up to " << largest;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureChroma,
                         ::testing::Values(ChromaCase{"1600x1200", 1600, 1200, false},
                                           ChromaCase{"3200x2400", 3200, 2400, true}),
                         [](const ::testing::TestParamInfo<ChromaCase>& info) {
                             return std::string(info.param.size);
                         });

// Where a top-level box of an MP4 file starts, or npos.
size_t box_at(const std::vector<uint8_t>& file, const std::string& type) {
    size_t at = 0;
    while (at + 8 <= file.size()) {
        const uint32_t size = static_cast<uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8) == type)
            return at;
        if (size < 8) break;
        at += size;
    }
    return std::string::npos;
}

TEST(CaptureUpload, IsHighProfileWithHalfSecondGopsAnd48kHzAac) {
    REQUIRE_TOOLS();
    // A second and a half of the tunnel, the show's loudest and fullest
    // music: the AAC encoder spends less than the asked-for rate on quiet,
    // sparse passages (the intro's opening bars come to about 335 kbit/s).
    constexpr uint64_t first = 12498, last = 12602, fps = 60;
    const std::vector<std::string> words{"--dir",   SHOW_DIR, "--video", "upload.mp4", "--fps", std::to_string(fps),
                                         "--range", std::to_string(first) + ":" + std::to_string(last),
                                         "--threads", "2"};
    ScratchDir dir, again;
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path video = dir / "upload.mp4";

    EXPECT_EQ(probe(video, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probe(video, "v:0", "profile"), "High");
    EXPECT_EQ(probe(video, "v:0", "pix_fmt"), "yuv420p");
    EXPECT_EQ(probe(video, "v:0", "r_frame_rate"), "60/1");
    const uint64_t frames = video_frames_for(last - first + 1, fps);
    EXPECT_EQ(probe(video, "v:0", "nb_read_frames", "-count_frames"), std::to_string(frames));

    // Closed groups of half a second: a key frame every 30 frames and at
    // no other, and no frame shown before one that is coded after it.
    const std::string kinds = command_output("ffprobe -v error -select_streams v:0 -show_frames -show_entries "
                                             "frame=key_frame,pict_type -of csv=p=0 " + quoted(video));
    std::vector<std::string> types;  // "1,I", "0,P", ... in display order
    for (size_t at = 0, end; (end = kinds.find('\n', at)) != std::string::npos; at = end + 1)
        if (kinds[at] == '0' || kinds[at] == '1') types.push_back(kinds.substr(at, 3));
    ASSERT_EQ(types.size(), frames);
    for (size_t k = 0; k < types.size(); ++k) {
        if (k % 30 != 0) {
            EXPECT_TRUE(types[k] == "0,P" || types[k] == "0,B") << "frame " << k << ": " << types[k];
            continue;
        }
        EXPECT_EQ(types[k], "1,I") << "frame " << k;
        if (k > 0) {
            EXPECT_NE(types[k - 1], "0,B") << "frame " << k - 1 << " leans on the next group";
        }
    }
    // Every key frame an instantaneous refresh (NAL unit type 5, one slice
    // a thread), every other frame not.
    const std::string trace = command_output("ffmpeg -v trace -i " + quoted(video) +
                                             " -map 0:v -c copy -bsf:v trace_headers -f null - 2>&1 | "
                                             "grep -o 'nal_unit_type  *[01]* = [0-9]*'");
    int refresh_slices = 0, other_slices = 0;
    for (size_t at = 0, end; (end = trace.find('\n', at)) != std::string::npos; at = end + 1) {
        const int type = std::atoi(trace.c_str() + trace.find('=', at) + 1);
        refresh_slices += type == 5;
        other_slices += type == 1;
    }
    const int keys = static_cast<int>((frames + 29) / 30);
    EXPECT_EQ(refresh_slices, 2 * keys);
    EXPECT_EQ(other_slices, 2 * (static_cast<int>(frames) - keys));

    EXPECT_EQ(probe(video, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probe(video, "a:0", "profile"), "LC");
    EXPECT_EQ(probe(video, "a:0", "sample_rate"), "48000");
    EXPECT_EQ(probe(video, "a:0", "channels"), "2");
    const double bit_rate = std::atof(probe(video, "a:0", "bit_rate").c_str());
    EXPECT_NEAR(bit_rate, 384000, 384000 * 0.1);
    // The sound covers the display frames, mixed at 48 kHz.
    const uint64_t sound = decoded_sound_frames(video, 48000);
    const uint64_t expected = (last + 1) * 48000 * 1796 / 125875 - first * 48000 * 1796 / 125875;
    EXPECT_LE(sound, expected + 1024);
    EXPECT_GE(sound + 1024, expected);

    // The index first, so that playing can start before the file is whole.
    const std::vector<uint8_t> bytes = read_bytes(video);
    ASSERT_NE(box_at(bytes, "moov"), std::string::npos);
    ASSERT_NE(box_at(bytes, "mdat"), std::string::npos);
    EXPECT_LT(box_at(bytes, "moov"), box_at(bytes, "mdat"));

    ASSERT_EQ(run_capture(again, words).status, 0);
    EXPECT_TRUE(bytes == read_bytes(again / "upload.mp4")) << "a second run gave another file";
}

}  // namespace
