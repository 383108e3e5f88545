// The encoder's picture: one 320x200 indexed frame turned into planar
// Y'CbCr (BT.709, limited range) at 1600x1200, each display pixel a 5x6
// block. The colours are converted once a palette entry, not once a pixel,
// and the blocks are built by copying, so a frame costs little more than
// writing its planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int video_source_width = 320;
constexpr int video_source_height = 200;
constexpr int video_scale_x = 5;
constexpr int video_scale_y = 6;
constexpr int video_width = video_source_width * video_scale_x;
constexpr int video_height = video_source_height * video_scale_y;

// The colour of one 8-bit RGB triple: Y' in 16..235, Cb and Cr in 16..240,
// each in 1/256 steps so that two can be averaged before rounding.
struct YCbCrFixed {
    int32_t y, cb, cr;
};
YCbCrFixed rgb_to_bt709(uint8_t r, uint8_t g, uint8_t b);

class VideoPlanes {
public:
    // full_chroma: Cb and Cr at full resolution (4:4:4); otherwise at half
    // resolution both ways (4:2:0).
    explicit VideoPlanes(bool full_chroma);

    // Builds the planes of one frame of colour indices and its 8-bit palette.
    void build(const uint8_t* pixels, const uint8_t palette_rgb[768]);
    // Y' then Cb then Cr, each plane row by row without padding, as raw
    // yuv420p or yuv444p frames are laid out.
    const uint8_t* data() const { return planes_.data(); }
    size_t size() const { return planes_.size(); }

private:
    bool full_chroma_;
    std::vector<uint8_t> planes_;
};
