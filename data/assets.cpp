// Preparing the scenes' pictures, textures, palettes and masks from the
// show's files.
#include "data/assets.h"

#include <cstring>
#include <vector>

#include "data/tables.h"
#include "display/console.h"
#include "display/screen.h"
#include "image/pcx.h"
#include "platform/machine.h"

uint8_t roto_texture[128 * 128];
uint8_t roto_palette[768];
uint8_t roto_palette_dark[768];
uint8_t title_image[display_bytes];
uint8_t title_palette[768];
uint8_t credit_code_image[display_bytes];
uint8_t credit_graphics_image[display_bytes];
uint8_t credit_music_image[display_bytes];
uint8_t logo_texture[256 * 128];
uint8_t zoom_texture[256 * 128];
uint8_t zoom_palette[768];
uint8_t still_image[display_bytes];
uint8_t still_palette[768];
uint8_t tunnel_palette_a[768];
uint8_t tunnel_palette_b[768];
uint8_t tunnel_texture[256 * 256];
uint8_t symbol_masks[4][display_bytes];
int32_t mask_select = 0;
const uint8_t* overlay_mask = nullptr;

namespace {

// Raw texture files: bytes with no header, read one at a time. A file that
// cannot be opened is reported like a missing picture and then reads as if
// every byte were past its end.
struct RawFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

RawFile open_raw(const char* name) {
    RawFile file;
    if (!machine_read_file(name, file.bytes)) print_formatted("Couldn't find %s!", name);
    return file;
}

// The next byte 0..255, or -1 past the end of the file.
int read_raw(RawFile& file) { return file.at < file.bytes.size() ? file.bytes[file.at++] : -1; }

// Rows 0 to 127, columns 0 to 255 of the picture in back_buffer.
void copy_top_left_256x128(uint8_t texture[256 * 128]) {
    for (int r = 0; r < 128; ++r) std::memcpy(texture + r * 256, back_buffer + r * display_width, 256);
}

// Each pixel of one 160x100 quadrant of back_buffer becomes a 2x2 block.
void enlarge_quadrant(uint8_t mask[display_bytes], int row0, int col0) {
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 160; ++x) {
            const uint8_t p = back_buffer[(row0 + y) * display_width + col0 + x];
            mask[(2 * y) * display_width + 2 * x] = p;
            mask[(2 * y) * display_width + 2 * x + 1] = p;
            mask[(2 * y + 1) * display_width + 2 * x] = p;
            mask[(2 * y + 1) * display_width + 2 * x + 1] = p;
        }
    }
}

}  // namespace

void prepare_assets() {
    load_pcx("rotozoom.pcx");
    // The plasma lies in colours 64 to 191, the range the rotozoomer
    // cycles; a byte past the end (-1) gives 63.
    RawFile plasma = open_raw("bplasma.dat");
    for (int i = 0; i < 128 * 128; ++i) roto_texture[i] = static_cast<uint8_t>((read_raw(plasma) >> 1) + 64);
    // The picture's non-zero pixels cover the plasma; colour 0 lets it show.
    for (int r = 0; r < 128; ++r) {
        for (int c = 0; c < 128; ++c) {
            const uint8_t p = back_buffer[r * display_width + c];
            if (p != 0) roto_texture[r * 128 + c] = p;
        }
    }
    std::memcpy(roto_palette_dark, base_palette, 768);
    std::memset(roto_palette_dark + 64 * 3, 0, 128 * 3);
    std::memcpy(roto_palette, base_palette, 768);

    load_pcx("fullscrn.pcx");
    std::memcpy(title_image, back_buffer, display_bytes);
    std::memcpy(title_palette, base_palette, 768);

    load_pcx("pendlog.pcx");
    std::memcpy(credit_code_image, back_buffer, display_bytes);
    load_pcx("mylso.pcx");
    std::memcpy(credit_graphics_image, back_buffer, display_bytes);
    load_pcx("quob.pcx");
    std::memcpy(credit_music_image, back_buffer, display_bytes);

    load_pcx("backvx2.pcx");
    copy_top_left_256x128(logo_texture);
    // Raised past the title palette's first 48 colours; 208 and up wrap,
    // and a wrapped 0 counts as empty like any other.
    for (uint8_t& texel : logo_texture)
        if (texel != 0) texel = static_cast<uint8_t>(texel + 48);

    load_pcx("vexabig.pcx");
    copy_top_left_256x128(zoom_texture);
    std::memcpy(zoom_palette, base_palette, 768);

    load_pcx("presid.pcx");
    std::memcpy(still_image, back_buffer, display_bytes);
    std::memcpy(still_palette, base_palette, 768);

    load_pcx("vexapal.pcx");
    std::memcpy(tunnel_palette_a, base_palette, 768);
    load_pcx("pal2.pcx");
    std::memcpy(tunnel_palette_b, base_palette, 768);

    build_tunnel_tables();

    // Bytes as they stand; a byte past the end (-1) gives 255.
    plasma = open_raw("plasma.dat");
    for (int i = 0; i < 256 * 256; ++i) tunnel_texture[i] = static_cast<uint8_t>(read_raw(plasma));

    // Masks 1 to 4: the top-left, top-right, bottom-left and bottom-right
    // quadrants of the symbol picture, each doubled to fill the frame.
    load_pcx("symbol.pcx");
    enlarge_quadrant(symbol_masks[0], 0, 0);
    enlarge_quadrant(symbol_masks[1], 0, 160);
    enlarge_quadrant(symbol_masks[2], 100, 0);
    enlarge_quadrant(symbol_masks[3], 100, 160);
}
