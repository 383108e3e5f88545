#include "platform/capture/video_planes.h"

#include <cstring>

namespace {

// BT.709 luma weights in 1/65536: 0.2126, 0.7152, 0.0722.
constexpr int64_t weight_r = 13933;
constexpr int64_t weight_b = 4732;
constexpr int64_t weight_g = 65536 - weight_r - weight_b;

// Rounds a non-negative value in 1/256 steps to a whole sample.
uint8_t whole(int32_t fixed) { return static_cast<uint8_t>((fixed + 128) >> 8); }

// The 4:2:0 chroma sample over two horizontally neighbouring source
// pixels: each of 160 pairs of source pixels covers 10 luma columns, so 5
// chroma columns; the middle one straddles the two and takes their mean.
void chroma_row_420(const uint8_t* pixels, const int32_t* chroma, uint8_t* out) {
    for (int pair = 0; pair < video_source_width / 2; ++pair, pixels += 2, out += 5) {
        const int32_t a = chroma[pixels[0]];
        const int32_t b = chroma[pixels[1]];
        out[0] = out[1] = whole(a);
        out[2] = static_cast<uint8_t>((a + b + 256) >> 9);
        out[3] = out[4] = whole(b);
    }
}

// One source row repeated 5 times a pixel across.
void widen_row(const uint8_t* pixels, const uint8_t* value, uint8_t* out) {
    for (int x = 0; x < video_source_width; ++x, out += video_scale_x) {
        const uint8_t v = value[pixels[x]];
        out[0] = out[1] = out[2] = out[3] = out[4] = v;
    }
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

VideoPlanes::VideoPlanes(bool full_chroma) : full_chroma_(full_chroma) {
    const size_t luma = static_cast<size_t>(video_width) * video_height;
    planes_.resize(full_chroma ? luma * 3 : luma + luma / 2);
}

void VideoPlanes::build(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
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
    const size_t luma_size = static_cast<size_t>(video_width) * video_height;
    uint8_t* luma = planes_.data();
    uint8_t* blue = luma + luma_size;
    uint8_t* red = blue + (full_chroma_ ? luma_size : luma_size / 4);
    for (int sy = 0; sy < video_source_height; ++sy) {
        const uint8_t* row = pixels + static_cast<size_t>(sy) * video_source_width;
        const size_t at = static_cast<size_t>(sy) * video_scale_y * video_width;
        widen_row(row, y, luma + at);
        repeat_row(luma + at, video_width, video_scale_y);
        if (full_chroma_) {
            widen_row(row, cb, blue + at);
            repeat_row(blue + at, video_width, video_scale_y);
            widen_row(row, cr, red + at);
            repeat_row(red + at, video_width, video_scale_y);
        } else {
            // Six luma rows make three chroma rows, all from this one row.
            constexpr int chroma_width = video_width / 2;
            constexpr int chroma_rows = video_scale_y / 2;
            const size_t chroma_at = static_cast<size_t>(sy) * chroma_rows * chroma_width;
            chroma_row_420(row, cb_fixed, blue + chroma_at);
            repeat_row(blue + chroma_at, chroma_width, chroma_rows);
            chroma_row_420(row, cr_fixed, red + chroma_at);
            repeat_row(red + chroma_at, chroma_width, chroma_rows);
        }
    }
}
