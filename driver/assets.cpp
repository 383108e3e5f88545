/*
 * Defines the scene images, textures, palettes, symbol masks and the mask choice as static
 * storage, zero from program start; prepare_assets writes nothing, so with an all-zero palette
 * every colour is black.
 */
#include "driver/assets.h"

// Placeholder until asset preparation is written: buffers stay zero.
uint8_t roto_texture[128 * 128];
uint8_t roto_palette[768];
uint8_t roto_palette_dark[768];
uint8_t title_image[64000];
uint8_t title_palette[768];
uint8_t credit_code_image[64000];
uint8_t credit_graphics_image[64000];
uint8_t credit_music_image[64000];
uint8_t logo_texture[256 * 128];
uint8_t zoom_texture[256 * 128];
uint8_t zoom_palette[768];
uint8_t still_image[64000];
uint8_t still_palette[768];
uint8_t tunnel_palette_a[768];
uint8_t tunnel_palette_b[768];
uint8_t tunnel_texture[256 * 256];
uint8_t symbol_masks[4][64000];
int32_t mask_select = 0;
const uint8_t* overlay_mask = nullptr;

void prepare_assets() {}
