// The encoder's picture: one 320x200 indexed frame turned into what ffmpeg
// reads. For the lossy videos that is planar Y'CbCr (BT.709, limited range)
// with each display pixel a block of 5x6 (1600x1200) or 10x12 (3200x2400)
// samples, the 4:3 shape of the original display; for the lossless master
// it is the 320x200 frame itself as 8-bit RGB. The colours are converted
// once a palette entry, not once a pixel, and the blocks are built by
// copying, so a frame costs little more than writing its planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int video_source_width = 320;
constexpr int video_source_height = 200;
// A display pixel's block at scale 1; `--size 3200x2400` is scale 2.
constexpr int video_block_width = 5;
constexpr int video_block_height = 6;

// The colour of one 8-bit RGB triple: Y' in 16..235, Cb and Cr in 16..240,
// each in 1/256 steps so that two can be averaged before rounding.
struct YCbCrFixed {
    int32_t y, cb, cr;
};
YCbCrFixed rgb_to_bt709(uint8_t r, uint8_t g, uint8_t b);

enum class PictureLayout {
    yuv420,  // Cb and Cr at half resolution both ways
    yuv444,  // Cb and Cr at full resolution
    bgr0,    // the source pixels, 4 bytes each: blue, green, red, 0
};

class VideoPlanes {
public:
    // scale: each display pixel becomes scale * 5 x scale * 6 samples; the
    // bgr0 layout keeps the source size whatever the scale.
    VideoPlanes(PictureLayout layout, int scale);

    int width() const { return width_; }
    int height() const { return height_; }
    // Builds the picture of one frame of colour indices and its 8-bit palette.
    void build(const uint8_t* pixels, const uint8_t palette_rgb[768]);
    // Y' then Cb then Cr, each plane row by row without padding, as raw
    // yuv420p or yuv444p frames are laid out; or the bgr0 rows.
    const uint8_t* data() const { return planes_.data(); }
    size_t size() const { return planes_.size(); }

private:
    void build_bgr0(const uint8_t* pixels, const uint8_t palette_rgb[768]);

    PictureLayout layout_;
    int block_width_, block_height_;
    int width_, height_;
    // For 4:2:0: the two source columns under each chroma column's two
    // luma columns (the same one unless the chroma sample straddles two
    // blocks).
    std::vector<uint16_t> chroma_left_, chroma_right_;
    std::vector<uint8_t> planes_;
};
