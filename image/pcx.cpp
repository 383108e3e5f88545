#include "image/pcx.h"

// Placeholder until the reader is written.
void load_pcx(const char*) {}
