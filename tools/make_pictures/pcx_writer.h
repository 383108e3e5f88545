#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace pictures {

// The whole file: 128-byte header, run-length coded 8-bit pixels, 0x0C and
// the 256-entry palette with 8-bit components.
std::vector<std::uint8_t> encode_pcx(const Picture& picture);

}  // namespace pictures
