// No include cycle between the files, nor between the folders, of the
// program and of platform/: each folder stacks on the ones below it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "include_graph.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> layers = {"driver", "scenes", "data", "image", "display", "platform"};

std::string joined(const std::vector<std::string>& nodes) {
    std::string text;
    for (const std::string& node : nodes) text += (text.empty() ? "" : " -> ") + node;
    return text;
}

// A small tree of its own: two folders that include each other through
// different files, so only the folders make a cycle, and then a file cycle.
class IncludeFixture : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("include_graph_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "low");
        fs::create_directories(root / "high");
        write("low/a.h", "#pragma once\n#include <vector>\n");
        write("low/b.cpp", "#include \"low/a.h\"\n#include \"high/c.h\"\n");
        write("high/c.h", "#pragma once\n#include \"low/a.h\"\n");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

    fs::path root;
};

TEST_F(IncludeFixture, ReadsQuotedIncludesAndFindsAFolderCycleThatNoFileMakes) {
    const IncludeGraph files = read_include_graph(root, {"low", "high"});
    EXPECT_EQ(files.at("low/b.cpp"), (std::set<std::string>{"low/a.h", "high/c.h"}));
    EXPECT_TRUE(files.at("low/a.h").empty()) << "a system header is no edge";
    EXPECT_TRUE(find_cycle(files).empty());
    const std::vector<std::string> cycle = find_cycle(folder_graph(files));
    ASSERT_EQ(cycle.size(), 3u) << joined(cycle);
    EXPECT_EQ(cycle.front(), cycle.back());
}

TEST_F(IncludeFixture, FindsAFileCycle) {
    write("low/a.h", "#pragma once\n#include \"high/c.h\"\n");
    const std::vector<std::string> cycle = find_cycle(read_include_graph(root, {"low", "high"}));
    EXPECT_EQ(joined(cycle), "high/c.h -> low/a.h -> high/c.h");
}

TEST(IncludeGraph, TheProgramAndThePlatformHaveNoFileCycle) {
    const IncludeGraph files = read_include_graph(SOURCE_ROOT, layers);
    EXPECT_GT(files.size(), 100u) << "the tree was not found under " SOURCE_ROOT;
    EXPECT_EQ(joined(find_cycle(files)), "");
}

TEST(IncludeGraph, TheProgramAndThePlatformHaveNoFolderCycle) {
    const IncludeGraph folders = folder_graph(read_include_graph(SOURCE_ROOT, layers));
    EXPECT_EQ(joined(find_cycle(folders)), "");
}

}  // namespace
