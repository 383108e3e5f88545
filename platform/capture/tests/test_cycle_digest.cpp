// One full cycle of the show through demo-capture, reduced to digests of
// its sync log, its sound and every frame's colour indices and palette, and
// compared with the digests recorded in one_cycle.digest. Moving code around
// must leave all three byte for byte as they were.
//
// When the show itself is meant to change (new music, pictures or timing),
// record the new digests after checking the show by eye and ear:
//     DEMO_RECORD_CYCLE_DIGEST=1 build/bin/capture_tests --gtest_filter='CycleDigest.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/capture/tests/capture_run.h"

using namespace capture_test;

namespace {

// 64-bit FNV-1a, fed in pieces.
class Digest {
public:
    void add(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ull;
        size_ += count;
    }
    void add(const std::vector<uint8_t>& bytes) { add(bytes.data(), bytes.size()); }
    std::string line(const std::string& name, uint64_t count) const {
        char text[96];
        std::snprintf(text, sizeof text, "%s %llu %016llx\n", name.c_str(), static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(hash_));
        return text;
    }
    uint64_t size() const { return size_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
    uint64_t size_ = 0;
};

std::string file_line(const std::string& name, const fs::path& path) {
    Digest digest;
    digest.add(read_bytes(path));
    return digest.line(name, digest.size());
}

// Every frame in index order: its indices, then its palette.
std::string frames_line(const fs::path& dir) {
    std::vector<fs::path> files{fs::directory_iterator(dir), fs::directory_iterator{}};
    std::sort(files.begin(), files.end());
    Digest digest;
    for (const fs::path& file : files) {
        const IndexedPng frame = read_indexed_png(file);
        EXPECT_TRUE(frame.valid) << file;
        digest.add(frame.indices);
        digest.add(frame.palette);
    }
    return digest.line("frames", files.size());
}

TEST(CycleDigest, OneCycleGivesTheRecordedSyncsSoundAndFrames) {
    ASSERT_TRUE(show_files_present()) << "the show's files are missing from " SHOW_DIR;
    ScratchDir dir;
    const RunResult run =
        run_capture(dir, {"--dir", SHOW_DIR, "--syncs", "syncs.csv", "--wav", "sound.wav", "--frames", "frames"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string digests =
        file_line("syncs", dir / "syncs.csv") + file_line("wav", dir / "sound.wav") + frames_line(dir / "frames");

    if (std::getenv("DEMO_RECORD_CYCLE_DIGEST") != nullptr) {
        std::ofstream(CYCLE_DIGEST_FILE, std::ios::binary) << digests;
        GTEST_SKIP() << "recorded into " CYCLE_DIGEST_FILE ":\n" << digests;
    }
    EXPECT_EQ(digests, read_text(CYCLE_DIGEST_FILE))
        << "one cycle's outputs differ from those recorded in " CYCLE_DIGEST_FILE;
}

}  // namespace
