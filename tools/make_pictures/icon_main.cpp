// make-icon: writes the programs' icon as a PNG file.
#include <png.h>

#include <cstdio>

#include "icon.h"

namespace {

// Writes the icon_size square RGBA buffer as an 8-bit, non-interlaced PNG, returning false if the
// file cannot be opened, libpng fails, or closing fails.
bool write_png(const char* path, const std::vector<std::uint8_t>& rgba) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only if the write struct exists, so a null from either call leads to
    // the cleanup path.
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // libpng reports its errors by jumping back here.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, pictures::icon_size, pictures::icon_size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pictures::icon_size; ++y) {
        // Each row is icon_size * 4 bytes; the offset is computed in size_t.
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * pictures::icon_size * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The close result counts, so a failed final flush is reported as failure.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 for wrong usage and 1 when the file cannot be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argc > 0 ? argv[0] : "make-icon");
        return 2;
    }
    if (!write_png(argv[1], pictures::make_icon_rgba())) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
