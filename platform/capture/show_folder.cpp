// Where demo-capture finds the show's files: the current folder, or the one
// they are installed in beside the program.
#include "platform/capture/show_folder.h"

#include "platform/file_system.h"
#include "vexalune_version.h"

const char* const show_file_names[show_file_count] = {VEXALUNE_SHOW_FILES};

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
