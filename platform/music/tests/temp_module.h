// Writes test modules to files, since the engine loads by file name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/music/music_engine.h"

namespace xm_test {

// The process id in the name keeps tests that ctest runs side by side from
// writing each other's files.
inline std::string write_temp_file(const std::vector<uint8_t>& bytes, const std::string& name = "module.xm") {
    const std::string path = ::testing::TempDir() + "music_tests_" + std::to_string(getpid()) + "_" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

}  // namespace xm_test
