// Keys read from a terminal: the bytes it sends split into key presses, and
// each key's PC scan code for the keyboard port when there is no window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class TerminalKeyKind { character, enter, escape, up, down, left, right, other };

struct TerminalKey {
    TerminalKeyKind kind;
    char character = 0;  // for TerminalKeyKind::character
};

// Splits bytes as one read from a terminal gave them. A lone ESC is the Esc
// key, and so is an ESC followed by another ESC; ESC [ and ESC O begin an
// escape sequence (cursor keys and the like); ESC followed by any other byte
// is that key with Alt held (Alt+Enter, Alt+a), which is not Esc.
std::vector<TerminalKey> decode_terminal_keys(std::string_view bytes);

// Make code (scan code set 1) of a key typed in the terminal, 0 if none.
uint8_t make_code_for(const TerminalKey& key);
