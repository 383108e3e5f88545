#include "platform/capture/show_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "vexalune_version.h"

const char* const show_file_names[14] = {"rotozoom.pcx", "fullscrn.pcx", "pendlog.pcx", "mylso.pcx",   "quob.pcx",
                                         "backvx2.pcx",  "vexabig.pcx",  "presid.pcx",  "vexapal.pcx", "pal2.pcx",
                                         "symbol.pcx",   "bplasma.dat",  "plasma.dat",  "vexalun4.xm"};

namespace {

bool holds_show_file(const std::string& folder) {
    struct stat info;
    for (const char* name : show_file_names) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (stat(path.c_str(), &info) == 0) return true;
    }
    return false;
}

// The folder this program was started from, through the link the kernel
// keeps; empty when it cannot be read.
std::string program_folder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string default_show_folder() {
    if (holds_show_file("")) return {};
    const std::string bin = program_folder();
    if (bin.empty()) return {};
    const std::string installed = bin + "/" + VEXALUNE_SHOW_FROM_BIN;
    return holds_show_file(installed) ? installed : std::string();
}
