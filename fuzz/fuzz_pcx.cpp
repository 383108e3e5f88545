// libFuzzer target: the PCX reader on arbitrary file contents. The reader
// opens files by name, so each input is written to a scratch file first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/pcx.h"

namespace {
std::string scratch_name() { return "/tmp/fuzz-pcx-" + std::to_string(getpid()) + ".pcx"; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = scratch_name();
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    load_pcx(name.c_str());
    return 0;
}
