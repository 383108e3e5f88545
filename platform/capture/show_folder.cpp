#include "platform/capture/show_folder.h"

#include "platform/file_system.h"
#include "vexalune_version.h"

const char* const show_file_names[14] = {"rotozoom.pcx", "fullscrn.pcx", "pendlog.pcx", "mylso.pcx",   "quob.pcx",
                                         "backvx2.pcx",  "vexabig.pcx",  "presid.pcx",  "vexapal.pcx", "pal2.pcx",
                                         "symbol.pcx",   "bplasma.dat",  "plasma.dat",  "vexalun4.xm"};

namespace {

bool holds_show_file(const std::string& folder) {
    for (const char* name : show_file_names) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (fs_exists(path)) return true;
    }
    return false;
}

}  // namespace

std::string default_show_folder() {
    if (holds_show_file("")) return {};
    const std::string bin = fs_program_folder();
    if (bin.empty()) return {};
    const std::string from_bin = VEXALUNE_SHOW_FROM_BIN;
    const std::string installed = from_bin == "." ? bin : bin + "/" + from_bin;
    return holds_show_file(installed) ? installed : std::string();
}
