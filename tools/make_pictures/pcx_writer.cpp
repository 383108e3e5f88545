#include "pcx_writer.h"

namespace pictures {

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::vector<std::uint8_t> header() {
    std::vector<std::uint8_t> h(128, 0);
    h[0] = 10;  // ZSoft
    h[1] = 5;   // version 3.0, with a 256-colour palette at the end
    h[2] = 1;   // run-length coded
    h[3] = 8;   // bits per pixel per plane
    put_u16(h, 4, 0);
    put_u16(h, 6, 0);
    put_u16(h, 8, Picture::width - 1);
    put_u16(h, 10, Picture::height - 1);
    put_u16(h, 12, 72);              // horizontal dots per inch
    put_u16(h, 14, 72);              // vertical dots per inch
    h[65] = 1;                       // one colour plane
    put_u16(h, 66, Picture::width);  // bytes per scanline
    put_u16(h, 68, 1);               // palette holds colours, not greys
    put_u16(h, 70, Picture::width);  // screen size the picture was made for
    put_u16(h, 72, Picture::height);
    return h;
}

// A run of `length` pixels of `colour`, length 1..63. Single pixels below 192
// are written as they are; anything else needs a run code, since a byte of
// 192 or more would read as one.
void put_run(std::vector<std::uint8_t>& out, int length, std::uint8_t colour) {
    if (length == 1 && colour < 0xC0) {
        out.push_back(colour);
        return;
    }
    out.push_back(static_cast<std::uint8_t>(0xC0 | length));
    out.push_back(colour);
}

// The DAC's 6-bit component widened to 8 bits so that shifting right by 2
// gives it back exactly, and 63 becomes a full 255.
std::uint8_t widen(std::uint8_t c6) { return static_cast<std::uint8_t>((c6 << 2) | (c6 >> 4)); }

}  // namespace

std::vector<std::uint8_t> encode_pcx(const Picture& picture) {
    std::vector<std::uint8_t> out = header();
    for (int y = 0; y < Picture::height; ++y) {
        int x = 0;
        while (x < Picture::width) {
            const std::uint8_t colour = picture.at(x, y);
            int length = 1;
            while (x + length < Picture::width && length < 63 && picture.at(x + length, y) == colour) {
                ++length;
            }
            if (length == 2 && colour < 0xC0) {
                // Two literal bytes cost the same as a run code and value.
                put_run(out, 1, colour);
                put_run(out, 1, colour);
            } else {
                put_run(out, length, colour);
            }
            x += length;
        }
    }
    out.push_back(0x0C);
    for (const Rgb6& entry : picture.palette) {
        out.push_back(widen(entry.r));
        out.push_back(widen(entry.g));
        out.push_back(widen(entry.b));
    }
    return out;
}

}  // namespace pictures
