// The `#include "..."` edges between the source files under some folders of
// a source tree, and the cycles they make between files and between folders.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// File to the files it includes, each named by its path from the tree's
// root ("display/screen.h"). Only quoted includes that name a file of the
// tree count; system headers and generated files do not.
using IncludeGraph = std::map<std::string, std::set<std::string>>;

// Reads every .h, .hpp and .cpp file under the given folders of `root`.
IncludeGraph read_include_graph(const std::filesystem::path& root, const std::vector<std::string>& folders);
// The same edges between the files' folders ("display", "platform/pc"); a
// folder's own includes of itself are left out.
IncludeGraph folder_graph(const IncludeGraph& files);
// One cycle, as the nodes around it with the first repeated at the end, or
// empty when the graph has none.
std::vector<std::string> find_cycle(const IncludeGraph& graph);
