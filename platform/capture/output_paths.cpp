// Checking the outputs' paths against the show's files and one another.
#include "platform/capture/output_paths.h"

#include <utility>
#include <vector>

#include "platform/capture/file_identity.h"
#include "platform/capture/show_folder.h"

// Only the outputs asked for are checked, and each path is identified once up front; the show's
// files come first, then pairs of outputs, and the first clash found ends the check.
bool check_output_paths(const CaptureOptions& options, const std::string& show_dir, std::string& error) {
    std::vector<std::pair<std::string, std::string>> outputs;  // option, path
    for (const auto& [option, path] : {std::pair<const char*, const std::string*>{"--video", &options.video},
                                       {"--wav", &options.wav},
                                       {"--syncs", &options.syncs},
                                       {"--frames", &options.frames}})
        if (!path->empty()) outputs.emplace_back(option, *path);

    std::vector<FileIdentity> identities;
    for (const auto& output : outputs) identities.push_back(identify_file(output.second));

    // Because show files are checked before pairs, an output that is both a show file and a
    // duplicate of another output is reported as the show file.
    for (const char* name : show_file_names) {
        const FileIdentity input = identify_file(show_dir + "/" + name);
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (same_file(identities[i], input)) {
                error = outputs[i].first + " " + outputs[i].second + " is the show's own file " + name +
                        ": it would be overwritten";
                return false;
            }
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        // Starting j after i compares each pair once and never an output with itself; with three
        // outputs the pairs are (0,1), (0,2) and (1,2).
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (same_file(identities[i], identities[j])) {
                // Only the second path is named, since the two may be spelt differently (a link,
                // another relative form) yet be the same file.
                error = outputs[i].first + " and " + outputs[j].first + " name the same file " + outputs[j].second;
                return false;
            }
        }
    }
    return true;
}
