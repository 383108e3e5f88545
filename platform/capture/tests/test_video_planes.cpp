// The pictures piped to the encoder: each display pixel's block of samples
// at 1600x1200 and 3200x2400, and the lossless master's RGB.
#include <gtest/gtest.h>

#include <vector>

#include "platform/capture/video_planes.h"

namespace {

// A frame of many colour edges: every pixel's index differs from its
// neighbours' across and down, and the palette holds strong, distinct colours.
struct TestFrame {
    std::vector<uint8_t> pixels;
    uint8_t palette[768];
    TestFrame() : pixels(static_cast<size_t>(video_source_width) * video_source_height) {
        for (int y = 0; y < video_source_height; ++y)
            for (int x = 0; x < video_source_width; ++x)
                pixels[static_cast<size_t>(y) * video_source_width + x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<uint8_t>(i * 37);
            palette[3 * i + 1] = static_cast<uint8_t>(255 - i * 11);
            palette[3 * i + 2] = static_cast<uint8_t>(i * 91 + 17);
        }
    }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * video_source_width + x]; }
};

uint8_t whole(int32_t fixed) { return static_cast<uint8_t>((fixed + 128) >> 8); }

YCbCrFixed colour_of(const TestFrame& frame, uint8_t index) {
    return rgb_to_bt709(frame.palette[3 * index], frame.palette[3 * index + 1], frame.palette[3 * index + 2]);
}

struct SizeCase {
    int scale;
    int width, height;
    bool chroma_inside_pixels;  // every 4:2:0 colour sample lies within one display pixel
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class VideoPlanesSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VideoPlanesSize, GivesEachPixelItsBlockOfLuma) {
    const SizeCase& c = GetParam();
    const TestFrame frame;
    VideoPlanes planes(PictureLayout::yuv420, c.scale);
    ASSERT_EQ(planes.width(), c.width);
    ASSERT_EQ(planes.height(), c.height);
    planes.build(frame.pixels.data(), frame.palette);
    ASSERT_EQ(planes.size(), static_cast<size_t>(c.width) * c.height * 3 / 2);
    const int block_w = c.width / video_source_width, block_h = c.height / video_source_height;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(planes.data()[static_cast<size_t>(y) * c.width + x],
                      whole(colour_of(frame, frame.at(x / block_w, y / block_h)).y))
                << x << "," << y;
}

// Each chroma sample covers 2x2 luma samples. Where those lie in two
// display pixels the sample is the mean of both colours: that colour
// belongs to neither pixel and smears the edge.
TEST_P(VideoPlanesSize, KeepsChromaInsideEachPixelOnlyWhenBlocksAreEven) {
    const SizeCase& c = GetParam();
    const TestFrame frame;
    VideoPlanes planes(PictureLayout::yuv420, c.scale);
    planes.build(frame.pixels.data(), frame.palette);
    const int block_w = c.width / video_source_width, block_h = c.height / video_source_height;
    const int cw = c.width / 2, ch = c.height / 2;
    const uint8_t* blue = planes.data() + static_cast<size_t>(c.width) * c.height;
    const uint8_t* red = blue + static_cast<size_t>(cw) * ch;
    int foreign = 0;  // samples that are not their covering pixels' own colour
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            const uint8_t left = frame.at(2 * x / block_w, 2 * y / block_h);
            const uint8_t right = frame.at((2 * x + 1) / block_w, 2 * y / block_h);
            // Chroma rows never straddle: the block height is even.
            ASSERT_EQ(frame.at(2 * x / block_w, (2 * y + 1) / block_h), left);
            const size_t i = static_cast<size_t>(y) * cw + x;
            const YCbCrFixed a = colour_of(frame, left), b = colour_of(frame, right);
            ASSERT_EQ(blue[i], static_cast<uint8_t>((a.cb + b.cb + 256) >> 9)) << x << "," << y;
            ASSERT_EQ(red[i], static_cast<uint8_t>((a.cr + b.cr + 256) >> 9)) << x << "," << y;
            if (blue[i] != whole(a.cb) || red[i] != whole(a.cr)) ++foreign;
        }
    }
    if (c.chroma_inside_pixels) {
        EXPECT_EQ(foreign, 0);
    } else {
        // One chroma column in five straddles two pixels.
        EXPECT_GT(foreign, cw * ch / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, VideoPlanesSize,
                         ::testing::Values(SizeCase{1, 1600, 1200, false}, SizeCase{2, 3200, 2400, true}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(VideoPlanes, FullChromaGivesEachPixelItsOwnColour) {
    const TestFrame frame;
    VideoPlanes planes(PictureLayout::yuv444, 1);
    planes.build(frame.pixels.data(), frame.palette);
    const size_t plane = static_cast<size_t>(planes.width()) * planes.height();
    ASSERT_EQ(planes.size(), plane * 3);
    for (int y = 0; y < planes.height(); y += 5)
        for (int x = 0; x < planes.width(); x += 3) {
            const YCbCrFixed c = colour_of(frame, frame.at(x / 5, y / 6));
            const size_t i = static_cast<size_t>(y) * planes.width() + x;
            ASSERT_EQ(planes.data()[plane + i], whole(c.cb)) << x << "," << y;
            ASSERT_EQ(planes.data()[2 * plane + i], whole(c.cr)) << x << "," << y;
        }
}

TEST(VideoPlanes, LosslessLayoutIsTheSourceFrameInRgb) {
    const TestFrame frame;
    VideoPlanes planes(PictureLayout::bgr0, 2);
    EXPECT_EQ(planes.width(), 320);
    EXPECT_EQ(planes.height(), 200);
    planes.build(frame.pixels.data(), frame.palette);
    ASSERT_EQ(planes.size(), 320u * 200u * 4u);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint8_t* rgb = frame.palette + 3 * frame.pixels[i];
        const uint8_t* out = planes.data() + 4 * i;
        ASSERT_EQ(out[0], rgb[2]) << i;
        ASSERT_EQ(out[1], rgb[1]) << i;
        ASSERT_EQ(out[2], rgb[0]) << i;
        ASSERT_EQ(out[3], 0) << i;
    }
}

TEST(VideoPlanes, ConvertsPrimariesToBt709LimitedRange) {
    // Black, white and the three primaries in BT.709 limited range.
    struct Case {
        uint8_t r, g, b;
        int y, cb, cr;
    };
    for (const Case& c : {Case{0, 0, 0, 16, 128, 128}, Case{255, 255, 255, 235, 128, 128},
                          Case{255, 0, 0, 63, 102, 240}, Case{0, 255, 0, 173, 42, 26}, Case{0, 0, 255, 32, 240, 118}}) {
        const YCbCrFixed out = rgb_to_bt709(c.r, c.g, c.b);
        EXPECT_EQ(whole(out.y), c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(whole(out.cb), c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(whole(out.cr), c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

}  // namespace
