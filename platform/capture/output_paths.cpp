#include "platform/capture/output_paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/capture/show_folder.h"

namespace {

// What a path names: the file itself when it exists, else the full path it
// would be made at.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string full_path;
};

std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result = real;
    std::free(real);
    return result;
}

FileIdentity identify(const std::string& path) {
    FileIdentity identity;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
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

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return !a.full_path.empty() && a.full_path == b.full_path;
}

}  // namespace

bool check_output_paths(const CaptureOptions& options, const std::string& show_dir, std::string& error) {
    std::vector<std::pair<std::string, std::string>> outputs;  // option, path
    for (const auto& [option, path] : {std::pair<const char*, const std::string*>{"--video", &options.video},
                                       {"--wav", &options.wav},
                                       {"--syncs", &options.syncs},
                                       {"--frames", &options.frames}})
        if (!path->empty()) outputs.emplace_back(option, *path);

    std::vector<FileIdentity> identities;
    for (const auto& output : outputs) identities.push_back(identify(output.second));

    for (const char* name : show_file_names) {
        const FileIdentity input = identify(show_dir + "/" + name);
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (same_file(identities[i], input)) {
                error = outputs[i].first + " " + outputs[i].second + " is the show's own file " + name +
                        ": it would be overwritten";
                return false;
            }
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (same_file(identities[i], identities[j])) {
                error = outputs[i].first + " and " + outputs[j].first + " name the same file " + outputs[j].second;
                return false;
            }
        }
    }
    return true;
}
