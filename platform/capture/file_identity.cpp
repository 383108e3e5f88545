// What an output path names on POSIX systems: the file's device and inode
// when it exists, else the full path it would be made at.
#include "platform/capture/file_identity.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result = real;
    std::free(real);
    return result;
}

}  // namespace

FileIdentity identify_file(const std::string& path) {
    FileIdentity identity;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.volume = static_cast<uint64_t>(info.st_dev);
        identity.index = static_cast<uint64_t>(info.st_ino);
        identity.full_path = resolved(path);
        return identity;
    }
    // Not there yet: its folder resolved, its own name as given.
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string folder = resolved(dir);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    identity.full_path = folder.empty() ? path : (folder == "/" ? "" : folder) + "/" + name;
    return identity;
}
