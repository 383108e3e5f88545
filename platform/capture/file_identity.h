// What an output path names, to tell two paths that reach the same file:
// the file's device and inode (on Windows its volume's serial number and its
// file index) when it exists, else the full path it would be made at.
// file_identity.cpp for POSIX systems, platform/windows/file_identity_windows.cpp
// for Windows.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
    bool exists = false;
    uint64_t volume = 0;
    uint64_t index = 0;
    std::string full_path;
};

FileIdentity identify_file(const std::string& path);

// Two identities name the same file.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.volume == b.volume && a.index == b.index;
    return !a.full_path.empty() && a.full_path == b.full_path;
}
