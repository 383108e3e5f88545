// Display frames as 8-bit indexed PNG files, the palette being the DAC's
// colours scaled to 8 bits, so each pixel keeps its colour index.
#pragma once

#include <cstdint>
#include <string>

// Writes a 320x200 frame; false with a message on failure.
bool write_indexed_png(const std::string& path, const uint8_t* pixels, const uint8_t palette_rgb[768],
                       std::string& error);
// DIR/frame-NNNNNN.png
std::string frame_file_name(const std::string& dir, uint64_t frame);
