// Reads the include edges of a source tree and looks for a cycle by a depth-
// first walk.
#include "include_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

bool is_source(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp";
}

// The quoted name of an `#include "name"` line, or "" for any other line.
// Parsed by hand: GCC 12's <regex> warns of uninitialised members under the
// sanitizer build's flags.
std::string quoted_include(const std::string& line) {
    // Spaces or tabs may come before '#', after it, and before the opening quote, so a line like "
    // #  include \"a.h\"" counts; angle-bracket includes fail the quote test.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return "";
    const size_t end = line.find('"', at + 1);
    // An unclosed quote or an empty name gives "", which callers skip as no include.
    if (end == std::string::npos || end == at + 1) return "";
    return line.substr(at + 1, end - at - 1);
}

// Takes a root-relative path with '/' separators; a file at the root has no slash and maps to ".".
std::string folder_of(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

}  // namespace

IncludeGraph read_include_graph(const fs::path& root, const std::vector<std::string>& folders) {
    IncludeGraph graph;
    for (const std::string& folder : folders) {
        // A listed folder that does not exist is skipped without complaint.
        if (!fs::is_directory(root / folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            // Names are relative to root in generic form, so they compare equal to the normalised
            // include targets.
            const std::string name = fs::relative(entry.path(), root).generic_string();
            // Taking graph[name] here gives every source file a node, even one that includes
            // nothing.
            std::set<std::string>& includes = graph[name];
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string target = quoted_include(line);
                if (target.empty()) continue;
                // From the root, as the tree writes them, or beside the file.
                if (fs::is_regular_file(root / target)) {
                    includes.insert(fs::path(target).lexically_normal().generic_string());
                } else {
                    const fs::path beside = (entry.path().parent_path() / target).lexically_normal();
                    if (fs::is_regular_file(beside)) includes.insert(fs::relative(beside, root).generic_string());
                }
            }
        }
    }
    return graph;
}

IncludeGraph folder_graph(const IncludeGraph& files) {
    IncludeGraph folders;
    for (const auto& [file, includes] : files) {
        // Every file's folder gets a node, even one with no outward edges.
        std::set<std::string>& edges = folders[folder_of(file)];
        for (const std::string& included : includes)
            if (folder_of(included) != folder_of(file)) edges.insert(folder_of(included));
    }
    return folders;
}

std::vector<std::string> find_cycle(const IncludeGraph& graph) {
    enum class Mark { unseen, on_path, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    const std::function<bool(const std::string&)> walk = [&](const std::string& node) {
        marks[node] = Mark::on_path;
        path.push_back(node);
        if (const auto found = graph.find(node); found != graph.end()) {
            for (const std::string& next : found->second) {
                // count() is checked first so that a node that has not been walked reads as
                // unseen.
                const Mark mark = marks.count(next) != 0 ? marks[next] : Mark::unseen;
                if (mark == Mark::on_path) {
                    // The cycle is the path from next's first place to its end, closed with next
                    // again: path a, b, c with edge c to b gives b, c, b.
                    cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                    cycle.push_back(next);
                    return true;
                }
                // Done nodes are skipped, since a walk from them has already found no cycle.
                if (mark == Mark::unseen && walk(next)) return true;
            }
        }
        path.pop_back();
        marks[node] = Mark::done;
        return false;
    };
    // Starts a walk from each unmarked node in map order, so the same graph always reports the
    // same cycle.
    for (const auto& [node, edges] : graph)
        if (marks.count(node) == 0 && walk(node)) return cycle;
    return {};
}
