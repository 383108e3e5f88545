// Splitting a terminal's bytes into keys and giving their scan codes.
#include "platform/desktop/terminal_keys.h"

#include <cctype>
#include <string_view>

namespace {

constexpr char escape = 0x1B;

// A CSI sequence ends with a byte from '@' to '~'; returns its length from
// the ESC, or the rest of the bytes when it is cut short.
size_t csi_length(std::string_view bytes, size_t start) {
    for (size_t i = start + 2; i < bytes.size(); ++i)
        if (bytes[i] >= '@' && bytes[i] <= '~') return i - start + 1;
    return bytes.size() - start;
}

TerminalKeyKind cursor_key(char final) {
    switch (final) {
        case 'A': return TerminalKeyKind::up;
        case 'B': return TerminalKeyKind::down;
        case 'C': return TerminalKeyKind::right;
        case 'D': return TerminalKeyKind::left;
        default: return TerminalKeyKind::other;
    }
}

// The main block of a PC keyboard, row by row, unshifted and shifted, from
// the make code of each row's first key.
struct KeyRow {
    uint8_t first_code;
    std::string_view plain;
    std::string_view shifted;
};
constexpr KeyRow key_rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

}  // namespace

std::vector<TerminalKey> decode_terminal_keys(std::string_view bytes) {
    std::vector<TerminalKey> keys;
    size_t i = 0;
    while (i < bytes.size()) {
        const char byte = bytes[i];
        if (byte == escape) {
            const bool csi = i + 1 < bytes.size() && bytes[i + 1] == '[';
            const bool ss3 = i + 2 < bytes.size() && bytes[i + 1] == 'O';
            if (csi) {
                const size_t length = csi_length(bytes, i);
                keys.push_back({cursor_key(bytes[i + length - 1])});
                i += length;
            } else if (ss3) {
                keys.push_back({cursor_key(bytes[i + 2])});
                i += 3;
            } else if (i + 1 < bytes.size() && bytes[i + 1] != escape) {
                // ESC and a key in one go is that key with Alt (Meta): a
                // terminal sends Alt+Enter as ESC CR. A person's Esc comes
                // on its own.
                keys.push_back({TerminalKeyKind::other});
                i += 2;
            } else {
                keys.push_back({TerminalKeyKind::escape});
                ++i;
            }
            continue;
        }
        if (byte == '\r' || byte == '\n')
            keys.push_back({TerminalKeyKind::enter});
        else if (std::isprint(static_cast<unsigned char>(byte)) || byte == '\t' || byte == 0x7F || byte == '\b')
            keys.push_back({TerminalKeyKind::character, byte});
        else
            keys.push_back({TerminalKeyKind::other});
        ++i;
    }
    return keys;
}

uint8_t make_code_for(const TerminalKey& key) {
    switch (key.kind) {
        case TerminalKeyKind::escape: return 0x01;
        case TerminalKeyKind::enter: return 0x1C;
        case TerminalKeyKind::up: return 0x48;
        case TerminalKeyKind::down: return 0x50;
        case TerminalKeyKind::left: return 0x4B;
        case TerminalKeyKind::right: return 0x4D;
        case TerminalKeyKind::other: return 0;
        case TerminalKeyKind::character: break;
    }
    const char c = key.character;
    if (c == ' ') return 0x39;
    if (c == '\t') return 0x0F;
    if (c == 0x7F || c == '\b') return 0x0E;
    for (const KeyRow& row : key_rows) {
        size_t at = row.plain.find(c);
        if (at == std::string_view::npos) at = row.shifted.find(c);
        if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_code + at);
    }
    return 0;
}
