// Reading a 320x200 256-colour PCX picture, run-length coded, with its palette.
#include "image/pcx.h"

#include <cstdint>
#include <vector>

#include "display/console.h"
#include "display/screen.h"
#include "platform/machine.h"

namespace {

constexpr int header_bytes = 128;
constexpr int picture_pixels = display_bytes;
constexpr int palette_bytes = 768;
constexpr int run_code = 192;

// The file's bytes and a read position.
struct PcxFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

// The next byte of the file; a byte missing at the end of the file reads as
// 255 (the low 8 bits of the end-of-file value).
uint8_t read_byte(PcxFile& file) { return file.at < file.bytes.size() ? file.bytes[file.at++] : 255; }

}  // namespace

void load_pcx(const char* name) {
    PcxFile file;
    if (!machine_read_file(name, file.bytes)) {
        print_formatted("Couldn't find %s!", name);
        return;
    }

    // The header is skipped unexamined: the reader knows one shape only.
    for (int i = 0; i < header_bytes; ++i) read_byte(file);

    int pixel = 0;
    while (pixel < picture_pixels) {
        const uint8_t code = read_byte(file);
        if (code < run_code) {
            back_buffer[pixel++] = code;
            continue;
        }
        const uint8_t colour = read_byte(file);
        // Runs may cross rows; one that passes the last pixel is cut there.
        for (int count = code - run_code; count > 0 && pixel < picture_pixels; --count) back_buffer[pixel++] = colour;
    }

    // The palette is the last 768 bytes of the file. A file shorter than
    // that has its palette read from its first byte on, and the bytes that
    // run out read as 255 like the pixel stream, giving component 63.
    const size_t palette_size = palette_bytes;
    file.at = file.bytes.size() >= palette_size ? file.bytes.size() - palette_size : 0;
    for (int i = 0; i < palette_bytes; ++i) base_palette[i] = static_cast<uint8_t>(read_byte(file) >> 2);
}
