// Turning an indexed frame into the encoder's Y'CbCr planes.
#include "platform/capture/video_planes.h"

#include <cstring>

namespace {

// BT.709 luma weights in 1/65536: 0.2126, 0.7152, 0.0722.
constexpr int64_t weight_r = 13933;
constexpr int64_t weight_b = 4732;
constexpr int64_t weight_g = 65536 - weight_r - weight_b;

// Rounds a non-negative value in 1/256 steps to a whole sample.
uint8_t whole(int32_t fixed) { return static_cast<uint8_t>((fixed + 128) >> 8); }

// One source row, each pixel repeated `block` times across.
void widen_row(const uint8_t* pixels, const uint8_t* value, int block, uint8_t* out) {
    for (int x = 0; x < video_source_width; ++x, out += block) std::memset(out, value[pixels[x]], block);
}

// Repeats the first row of `rows` rows of `width` bytes into the others.
void repeat_row(uint8_t* first, int width, int rows) {
    for (int r = 1; r < rows; ++r) std::memcpy(first + static_cast<size_t>(r) * width, first, width);
}

}  // namespace

YCbCrFixed rgb_to_bt709(uint8_t r, uint8_t g, uint8_t b) {
    // Luma in 1/65536 of the 0..255 scale, then scaled into 16..235 (219
    // steps) and 16..240 (224 steps) in 1/256 steps, rounded.
    const int64_t luma = weight_r * r + weight_g * g + weight_b * b;
    const int64_t blue_diff = int64_t{b} * 65536 - luma;  // -0.9278..0.9278 of 255
    const int64_t red_diff = int64_t{r} * 65536 - luma;   // -0.7874..0.7874 of 255
    // Cb = (B' - Y') / 1.8556, Cr = (R' - Y') / 1.5748, each to 224 steps.
    // All divisions below round to the nearest.
    auto divide = [](int64_t num, int64_t den) { return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den); };
    YCbCrFixed out;
    out.y = static_cast<int32_t>(16 * 256 + divide(luma * 219, 255 * 256));
    out.cb = static_cast<int32_t>(128 * 256 + divide(blue_diff * 224 * 10000, int64_t{255} * 256 * 18556));
    out.cr = static_cast<int32_t>(128 * 256 + divide(red_diff * 224 * 10000, int64_t{255} * 256 * 15748));
    return out;
}

VideoPlanes::VideoPlanes(PictureLayout layout, int scale)
    : layout_(layout), block_width_(video_block_width * scale), block_height_(video_block_height * scale) {
    if (layout == PictureLayout::bgr0) {
        width_ = video_source_width;
        height_ = video_source_height;
        planes_.resize(static_cast<size_t>(width_) * height_ * 4);
        return;
    }
    width_ = video_source_width * block_width_;
    height_ = video_source_height * block_height_;
    const size_t luma = static_cast<size_t>(width_) * height_;
    planes_.resize(layout == PictureLayout::yuv444 ? luma * 3 : luma + luma / 2);
    // A chroma sample covers luma columns 2c and 2c + 1. With an odd block
    // width (5 at 1600x1200) every other block boundary falls between the
    // two and the sample takes the mean of both pixels' colours; with an
    // even one (10 at 3200x2400) every sample lies inside one pixel.
    for (int c = 0; c < width_ / 2; ++c) {
        chroma_left_.push_back(static_cast<uint16_t>(2 * c / block_width_));
        chroma_right_.push_back(static_cast<uint16_t>((2 * c + 1) / block_width_));
    }
}

void VideoPlanes::build_bgr0(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
    uint8_t* out = planes_.data();
    for (int i = 0; i < video_source_width * video_source_height; ++i, out += 4) {
        const uint8_t* rgb = palette_rgb + 3 * pixels[i];
        out[0] = rgb[2];
        out[1] = rgb[1];
        out[2] = rgb[0];
        out[3] = 0;
    }
}

void VideoPlanes::build(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
    if (layout_ == PictureLayout::bgr0) {
        build_bgr0(pixels, palette_rgb);
        return;
    }
    uint8_t y[256], cb[256], cr[256];
    int32_t cb_fixed[256], cr_fixed[256];
    for (int i = 0; i < 256; ++i) {
        const YCbCrFixed c = rgb_to_bt709(palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]);
        y[i] = whole(c.y);
        cb[i] = whole(c.cb);
        cr[i] = whole(c.cr);
        cb_fixed[i] = c.cb;
        cr_fixed[i] = c.cr;
    }
    const bool full_chroma = layout_ == PictureLayout::yuv444;
    const size_t luma_size = static_cast<size_t>(width_) * height_;
    uint8_t* luma = planes_.data();
    uint8_t* blue = luma + luma_size;
    uint8_t* red = blue + (full_chroma ? luma_size : luma_size / 4);
    const int chroma_width = width_ / 2;
    // The block height is even, so chroma rows never straddle two source
    // rows: each source row makes half its block's rows of chroma.
    const int chroma_rows = block_height_ / 2;
    for (int sy = 0; sy < video_source_height; ++sy) {
        const uint8_t* row = pixels + static_cast<size_t>(sy) * video_source_width;
        const size_t at = static_cast<size_t>(sy) * block_height_ * width_;
        widen_row(row, y, block_width_, luma + at);
        repeat_row(luma + at, width_, block_height_);
        if (full_chroma) {
            widen_row(row, cb, block_width_, blue + at);
            repeat_row(blue + at, width_, block_height_);
            widen_row(row, cr, block_width_, red + at);
            repeat_row(red + at, width_, block_height_);
            continue;
        }
        const size_t chroma_at = static_cast<size_t>(sy) * chroma_rows * chroma_width;
        uint8_t* blue_row = blue + chroma_at;
        uint8_t* red_row = red + chroma_at;
        for (int c = 0; c < chroma_width; ++c) {
            const uint8_t a = row[chroma_left_[c]];
            const uint8_t b = row[chroma_right_[c]];
            blue_row[c] = static_cast<uint8_t>((cb_fixed[a] + cb_fixed[b] + 256) >> 9);
            red_row[c] = static_cast<uint8_t>((cr_fixed[a] + cr_fixed[b] + 256) >> 9);
        }
        repeat_row(blue_row, chroma_width, chroma_rows);
        repeat_row(red_row, chroma_width, chroma_rows);
    }
}
