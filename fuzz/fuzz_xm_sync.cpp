// libFuzzer target: the reader that finds and clears the sync commands in an
// XM module's pattern data.
#include <cstdint>
#include <vector>

#include "platform/music/music_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<SyncCommand> commands;
    xm_take_sync_commands(bytes, commands);
    return 0;
}
