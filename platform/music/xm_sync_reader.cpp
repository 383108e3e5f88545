// Reads the pattern data of an XM file, collects every sync command (effect
// type 0x20) and clears it so the player does not hear it. Every count and
// size in the file is checked against the bytes actually present.
#include <cstring>

#include "platform/music/music_engine.h"

namespace {

constexpr char xm_id[] = "Extended Module: ";
constexpr size_t xm_id_length = sizeof xm_id - 1;
constexpr size_t version_offset = 58;
constexpr size_t header_size_offset = 60;
constexpr size_t fixed_header_end = 80;  // end of the fields up to the default tempo
constexpr unsigned max_channels = 64;
constexpr unsigned max_patterns = 256;
constexpr unsigned max_rows = 256;
constexpr uint32_t pattern_header_minimum = 9;
constexpr uint8_t effect_sync = 0x20;

uint16_t read16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t read32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(read16(bytes, at)) | static_cast<uint32_t>(read16(bytes, at + 2)) << 16;
}

// Walks one pattern's cells between data and end. Cells past the end of
// the data are empty; a cell cut short by the end is damage.
bool read_pattern(const std::vector<uint8_t>& bytes, size_t data, size_t end, uint16_t pattern, unsigned rows,
                  unsigned channels, std::vector<SyncCommand>& found, std::vector<size_t>& to_clear) {
    size_t at = data;
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            if (at >= end) return true;
            // Positions of the five fields (note, instrument, volume, effect
            // type, parameter) in the bytes, or none when absent.
            size_t field[5] = {};
            bool present[5] = {};
            const uint8_t first = bytes[at];
            if (first & 0x80) {
                ++at;
                for (int i = 0; i < 5; ++i) {
                    if (!(first & (1 << i))) continue;
                    if (at >= end) return false;
                    field[i] = at++;
                    present[i] = true;
                }
            } else {
                if (end - at < 5) return false;
                for (int i = 0; i < 5; ++i) {
                    field[i] = at++;
                    present[i] = true;
                }
            }
            if (!present[3] || bytes[field[3]] != effect_sync) continue;
            const uint8_t value = present[4] ? bytes[field[4]] : 0;
            found.push_back({pattern, static_cast<uint16_t>(row), static_cast<uint16_t>(channel), value});
            to_clear.push_back(field[3]);
            if (present[4]) to_clear.push_back(field[4]);
        }
    }
    return true;
}

}  // namespace

int xm_take_sync_commands(std::vector<uint8_t>& bytes, std::vector<SyncCommand>& commands) {
    commands.clear();
    const size_t size = bytes.size();
    if (size < xm_id_length || std::memcmp(bytes.data(), xm_id, xm_id_length) != 0) return sound_error_not_xm;
    if (size < fixed_header_end) return sound_error_module_damaged;
    // Versions before 1.04 lay the file out differently.
    if (read16(bytes, version_offset) < 0x0104) return sound_error_not_xm;

    const uint32_t header_size = read32(bytes, header_size_offset);
    const unsigned channels = read16(bytes, 68);
    const unsigned patterns = read16(bytes, 70);
    if (header_size < fixed_header_end - header_size_offset) return sound_error_module_damaged;
    if (channels == 0 || channels > max_channels || patterns > max_patterns) return sound_error_module_damaged;

    // The bytes change only once the whole file has been read without fault.
    std::vector<SyncCommand> found;
    std::vector<size_t> to_clear;
    uint64_t at = header_size_offset + uint64_t{header_size};
    for (unsigned pattern = 0; pattern < patterns; ++pattern) {
        if (at > size || size - at < pattern_header_minimum) return sound_error_module_damaged;
        const uint32_t header_length = read32(bytes, static_cast<size_t>(at));
        const unsigned rows = read16(bytes, static_cast<size_t>(at + 5));
        const unsigned data_size = read16(bytes, static_cast<size_t>(at + 7));
        if (header_length < pattern_header_minimum || rows == 0 || rows > max_rows) return sound_error_module_damaged;
        const uint64_t data = at + header_length;
        const uint64_t end = data + data_size;
        if (end > size) return sound_error_module_damaged;
        if (!read_pattern(bytes, static_cast<size_t>(data), static_cast<size_t>(end), static_cast<uint16_t>(pattern),
                          rows, channels, found, to_clear))
            return sound_error_module_damaged;
        at = end;
    }
    for (size_t position : to_clear) bytes[position] = 0;
    commands = std::move(found);
    return sound_ok;
}
