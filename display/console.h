// Printing to the console the emulated PC gives.
#pragma once

// printf-style print; returns the number of characters written.
int print_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text and one line break.
void print_line(const char* text);
