// Reading a file from disk, for the hosts that have a file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

// host_read_file on a disk: only a regular file is read (a FIFO or a device
// could block or never end).
HostRead read_disk_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes);
