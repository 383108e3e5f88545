// The command line: how many scene cycles to run.
#include <cstdint>
#include <cstring>

#include "driver/demo.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a decimal integer the way the standard text-to-integer conversion
// does (white space, optional sign, digits up to the first non-digit; no
// digits gives 0), except that a value past the 32-bit range saturates
// instead of being undefined.
int32_t read_count(const char* text) {
    while (is_space(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

}  // namespace

int32_t parse_cycle_count(int argc, char** argv) {
    if (argc < 2) return 1;
    if (std::strcmp(argv[1], "-loop") == 0) return -1;
    return read_count(argv[1]);
}
