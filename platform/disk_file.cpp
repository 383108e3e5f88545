// Reading a whole regular file from disk, its size capped.
#include "platform/disk_file.h"

#include <algorithm>
#include <new>

#include "platform/file_system.h"

namespace {
constexpr size_t too_big_head_bytes = 65536;
}  // namespace

HostRead read_disk_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes) {
    RegularFile file;
    if (!file.open(path)) return HostRead::cannot_open;
    // A file too large is not read beyond its beginning.
    const bool too_big = file.size() > max_bytes;
    if (too_big) max_bytes = std::min<size_t>(max_bytes, too_big_head_bytes);
    HostRead result = HostRead::ok;
    try {
        bytes.clear();
        // One byte past the limit shows a file that holds more.
        const size_t limit = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
        bytes.reserve(std::min<size_t>(static_cast<size_t>(file.size()) + 1, limit));
        uint8_t chunk[65536];
        while (bytes.size() < limit) {
            const long long got = file.read(chunk, std::min(sizeof chunk, limit - bytes.size()));
            if (got < 0) {
                result = HostRead::cannot_open;
                break;
            }
            if (got == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (result == HostRead::ok && (too_big || bytes.size() > max_bytes)) {
            if (bytes.size() > max_bytes) bytes.resize(max_bytes);
            result = HostRead::too_big;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        result = HostRead::no_memory;
    }
    return result;
}
