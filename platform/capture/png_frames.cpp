// Writing a display frame as an 8-bit indexed PNG.
#include "platform/capture/png_frames.h"

#include <png.h>

#include <cstdio>

#include "platform/file_system.h"
#include "platform/machine.h"

namespace {

// The pixel buffer passed in must hold width * height bytes, one palette index per pixel, row
// after row.
constexpr int width = display_width;
constexpr int height = display_height;

}  // namespace

std::string frame_file_name(const std::string& dir, uint64_t frame) {
    char name[32];
    // Six zero-padded digits keep the names in frame order when sorted as text; frame 42 gives
    // frame-000042.png, and 32 bytes fit even the 20 digits of the largest uint64_t.
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return dir + "/" + name;
}

bool write_indexed_png(const std::string& path, const uint8_t* pixels, const uint8_t palette_rgb[768],
                       std::string& error) {
    std::FILE* file = fs_open(path, "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only when the write struct exists, so the one null test below covers
    // either allocation failing.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        error = "out of memory writing " + path;
        return false;
    }
    // libpng reports write errors by jumping back here, so this must come after both structs exist
    // and before any call that writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // palette_rgb holds 256 entries of three bytes each, red, green, blue; entry i starts at byte
    // i * 3.
    for (int i = 0; i < 256; ++i) colours[i] = {palette_rgb[i * 3], palette_rgb[i * 3 + 1], palette_rgb[i * 3 + 2]};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    // Each row starts width bytes after the one before; the cast is there because libpng's row
    // type is not const.
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The close is checked because buffered data may fail to reach the file only when it is
    // flushed here.
    if (std::fclose(file) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
