// Printing formatted text and lines through the console.
#include "display/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"

int print_formatted(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return length;
    // vsnprintf returns the untruncated length, so text over 1023 characters is cut to the buffer
    // less its terminator, while the return value still gives the full length.
    const size_t written = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    console_write(text, written);
    return length;
}

void print_line(const char* text) {
    console_write(text, std::strlen(text));
    console_write("\n", 1);
}
