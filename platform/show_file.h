// Opening one of the show's files for reading, the same on every platform.
#pragma once

#include <cstdio>

// Opens `name` for reading in binary; nullptr when it cannot be opened or is
// not a regular file (a FIFO would block the show, a directory would read as
// an empty file).
std::FILE* open_show_file(const char* name);
