// In-memory FastTracker 2 module (XM) and its serialisation.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

constexpr std::uint8_t key_off = 97;
constexpr std::uint8_t effect_set_speed = 0x0F;
constexpr std::uint8_t effect_extended = 0x0E;
constexpr std::uint8_t effect_sync = 0x20;  // "W": read by the show, no sound

// One pattern cell. The volume column uses the tracker's encoding (0x10..0x50 = set volume 0..64).
struct Cell {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct Pattern {
    int rows = 64;
    int channels = 0;
    std::vector<Cell> cells;  // row-major: rows * channels

    Pattern(int row_count, int channel_count)
        : rows(row_count), channels(channel_count), cells(static_cast<std::size_t>(row_count * channel_count)) {}
    Cell& at(int row, int channel) { return cells.at(static_cast<std::size_t>(row * channels + channel)); }
    const Cell& at(int row, int channel) const { return cells.at(static_cast<std::size_t>(row * channels + channel)); }
};

struct Envelope {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> points;  // (tick, value 0..64)
    int sustain = -1;                                             // point index, -1 = none
};

enum class Loop : std::uint8_t { none = 0, forward = 1, ping_pong = 2 };

// One 16-bit sample per instrument is all this module needs.
struct Sample {
    std::vector<std::int16_t> data;
    std::uint32_t loop_start = 0;   // in sample frames
    std::uint32_t loop_length = 0;  // in sample frames
    Loop loop = Loop::none;
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t panning = 128;
    std::int8_t relative_note = 0;
};

struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume_envelope;
    std::uint16_t fadeout = 0;
    std::uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Module {
    std::string name;
    std::string tracker = "make-music";
    int channels = 0;
    int default_speed = 6;
    int default_tempo = 125;
    int restart_position = 0;
    std::vector<std::uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The module as an XM file: version 0x0104, header size 276, linear frequency table.
std::vector<std::uint8_t> serialize(const Module& module);

}  // namespace xm
