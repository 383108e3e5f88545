// Scan codes from the window's keys and from a terminal's bytes.
#include <gtest/gtest.h>

#include "platform/desktop/scan_codes.h"
#include "platform/desktop/terminal_keys.h"

namespace {

// Each window key should give the make code of its PC key; a key the PC keyboard lacks (here the
// application key) gives 0.
TEST(ScanCodes, WindowKeysGiveTheirPcMakeCodes) {
    const std::pair<SDL_Scancode, uint8_t> cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},   {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},   {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_UP, 0x48},  {SDL_SCANCODE_DOWN, 0x50},
        {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_APPLICATION, 0},
    };
    for (const auto& [key, make] : cases) EXPECT_EQ(make_code_for(key), make) << "SDL scancode " << key;
}

// Keeps only each decoded key's kind, so a whole byte string's result can be checked against one
// expected vector.
std::vector<TerminalKeyKind> kinds_of(std::string_view bytes) {
    std::vector<TerminalKeyKind> kinds;
    for (const TerminalKey& key : decode_terminal_keys(bytes)) kinds.push_back(key.kind);
    return kinds;
}

TEST(TerminalKeys, SplitsBytesIntoKeys) {
    using K = TerminalKeyKind;
    struct Case {
        std::string_view bytes;
        std::vector<K> kinds;
    };
    // An ESC counts as Esc only when nothing follows it, or when it is followed by another ESC; an
    // ESC followed by "[" or "O" starts a cursor or function-key sequence, and an ESC followed by
    // any other byte is taken together with that byte as one Alt key of kind other. "\x1b\x1b\r"
    // therefore gives Esc, then Alt+Enter.
    const Case cases[] = {
        {"\x1b", {K::escape}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {K::up, K::down, K::right, K::left}},
        {"\x1bOA\x1bOB", {K::up, K::down}},  // application cursor mode
        {"\x1b[1;5A", {K::up}},              // Ctrl+Up
        {"\x1b[15~", {K::other}},            // F5
        {"\r", {K::enter}},
        {"\n", {K::enter}},
        {"a\x1b", {K::character, K::escape}},
        {"\x1b\x1b[A", {K::escape, K::up}},
        {"\x01", {K::other}},
        // Alt (Meta) with a key: ESC and the key in one go, never Esc.
        {"\x1b\r", {K::other}},
        {"\x1b\x61", {K::other}},  // Alt+a
        {"\x1b\x61\r", {K::other, K::enter}},
        {"\x1bO", {K::other}},
        {"\x1b\x1b", {K::escape, K::escape}},
        {"\x1b\x1b\r", {K::escape, K::other}},
        {"x\x1b", {K::character, K::escape}},
    };
    for (const Case& c : cases) EXPECT_EQ(kinds_of(c.bytes), c.kinds) << testing::PrintToString(std::string(c.bytes));
}

// Letters map by key, not by case, so "a" and "A" both give 0x1E. A shifted symbol gives its
// unshifted key, so "!" gives the code of 1. DEL gives Backspace, 0x0E. A control byte with no PC
// key gives 0.
TEST(TerminalKeys, TypedKeysGiveTheMakeCodeOfTheirPcKey) {
    const std::pair<std::string_view, uint8_t> cases[] = {
        {"\x1b", 0x01}, {"a", 0x1E}, {"A", 0x1E},  {"q", 0x10}, {"z", 0x2C},    {"1", 0x02},      {"!", 0x02},
        {"0", 0x0B},    {" ", 0x39}, {"\r", 0x1C}, {"/", 0x35}, {"\x7f", 0x0E}, {"\x1b[A", 0x48}, {"\x01", 0},
    };
    for (const auto& [bytes, make] : cases) {
        const auto keys = decode_terminal_keys(bytes);
        // Stops the case before keys[0] is read when the bytes decode to no key or to more than
        // one.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(make_code_for(keys[0]), make) << testing::PrintToString(std::string(bytes));
    }
}

}  // namespace
