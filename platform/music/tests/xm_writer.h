// A tiny XM writer for tests: builds small modules in memory with chosen
// cells, packed or unpacked pattern data, and one looped square-wave
// instrument so that notes make sound.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace xm_test {

// The five fields of an XM cell in file order; 0 means absent, which packed writing relies on.
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

// empty_data writes a data size of 0 and ignores the cells.
enum class Packing { packed, unpacked, empty_data };

inline void PrintTo(Packing packing, std::ostream* os) {
    *os << (packing == Packing::packed ? "packed" : packing == Packing::unpacked ? "unpacked" : "empty data");
}

struct Pattern {
    int rows = 64;
    Packing packing = Packing::packed;
    std::vector<Cell> cells;  // rows * channels, row by row

    // All cells start as zero, that is empty.
    Pattern(int row_count, int channels) : rows(row_count), cells(static_cast<size_t>(row_count * channels)) {}
};

// Defaults: one order entry playing pattern 0, and one instrument.
struct Song {
    int channels = 2;
    int speed = 6;
    int tempo = 125;
    int restart = 0;
    std::vector<uint8_t> orders{0};
    std::vector<Pattern> patterns;
    bool instrument = true;

    // Uses song.channels for the row stride, so it must match the channel count each pattern was
    // built with.
    Cell& cell(int pattern, int row, int channel) {
        return patterns[static_cast<size_t>(pattern)].cells[static_cast<size_t>(row * channels + channel)];
    }
};

// Byte offset of the first pattern's header in a written file.
constexpr size_t first_pattern_offset = 60 + 276;

// Little-endian, as XM stores every multi-byte number.
inline void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Pads with zeros or truncates to exactly size bytes.
inline void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

inline std::vector<uint8_t> pattern_data(const Pattern& pattern) {
    std::vector<uint8_t> data;
    if (pattern.packing == Packing::empty_data) return data;
    for (const Cell& c : pattern.cells) {
        if (pattern.packing == Packing::unpacked) {
            // Five bytes per cell whatever the values, so the layout never depends on them.
            data.insert(data.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
            continue;
        }
        const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        // Like the tracker, a cell with all five fields is written in full.
        if (c.note && c.instrument && c.volume && c.effect && c.param) {
            data.insert(data.end(), fields, fields + 5);
            continue;
        }
        // Bit 7 marks a packed cell and bits 0 to 4 say which fields follow; a cell with only an
        // effect gets mask 0x88 followed by its type byte.
        uint8_t mask = 0x80;
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0) mask |= static_cast<uint8_t>(1 << i);
        data.push_back(mask);
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0) data.push_back(fields[i]);
    }
    return data;
}

inline std::vector<uint8_t> write_xm(const Song& song) {
    std::vector<uint8_t> out;
    // Layout: id 0-16, name 17-36, 0x1A at 37, tracker name 38-57, version at 58, header size at
    // 60 counted from there; 60 + 276 puts the first pattern at 336.
    put_text(out, "Extended Module: ", 17);
    put_text(out, "test", 20);
    out.push_back(0x1A);
    put_text(out, "xm_writer", 20);
    put16(out, 0x0104);
    put32(out, 276);
    put16(out, static_cast<unsigned>(song.orders.size()));
    put16(out, static_cast<unsigned>(song.restart));
    put16(out, static_cast<unsigned>(song.channels));
    put16(out, static_cast<unsigned>(song.patterns.size()));
    put16(out, song.instrument ? 1 : 0);
    put16(out, 1);  // linear frequencies
    put16(out, static_cast<unsigned>(song.speed));
    put16(out, static_cast<unsigned>(song.tempo));
    // The order table fills offsets 80 to 335, which is 256 entries.
    for (size_t i = 0; i < 256; ++i) out.push_back(i < song.orders.size() ? song.orders[i] : 0);

    for (const Pattern& pattern : song.patterns) {
        const std::vector<uint8_t> data = pattern_data(pattern);
        // A 9-byte pattern header: its own length, a packing type byte, 16-bit rows and 16-bit
        // data size.
        put32(out, 9);
        out.push_back(0);
        put16(out, static_cast<unsigned>(pattern.rows));
        put16(out, static_cast<unsigned>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    if (song.instrument) {
        constexpr uint32_t length = 64;
        put32(out, 263);
        put_text(out, "square", 22);
        out.push_back(0);
        put16(out, 1);
        put32(out, 40);
        out.insert(out.end(), 96, 0);  // every note plays sample 0
        out.insert(out.end(), 96, 0);  // envelopes
        out.insert(out.end(), 14, 0);  // envelope counts, points, types, vibrato
        put16(out, 0);                 // fadeout
        out.insert(out.end(), 22, 0);  // reserved up to 263
        put32(out, length);
        put32(out, 0);
        put32(out, length);
        out.push_back(48);   // volume
        out.push_back(0);    // finetune
        out.push_back(1);    // forward loop, 8-bit
        out.push_back(128);  // panning
        out.push_back(0);    // relative note
        out.push_back(0);
        put_text(out, "square", 22);
        int previous = 0;
        for (uint32_t i = 0; i < length; ++i) {
            const int value = i < length / 2 ? 64 : -64;
            // The sample is stored as differences: byte 0 is 64, bytes 1 to 31 are 0, byte 32 is
            // -128 stored as 0x80, and the rest are 0.
            out.push_back(static_cast<uint8_t>(value - previous));
            previous = value;
        }
    }
    return out;
}

}  // namespace xm_test
