// demo-capture --video with an ffmpeg that cannot be trusted, each a small
// shell script put first on the PATH: one that takes every frame and exits
// 0 having written nothing, one that writes junk, one that hangs without
// reading, one that reads and then hangs, one that floods its standard
// error, one that reads and then talks on its standard output without end,
// and a real ffmpeg whose finished file is cut short. Each run ends
// with status 3 and a plain message within seconds, leaving the user's
// earlier video as it was and no temporary file beside it. Without ffprobe
// the check falls back to the file not being empty, and says so.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/capture/tests/capture_child.h"

namespace capture_test {
namespace {

const std::string earlier_video = "the user's earlier video\n";

// The program `name` on the PATH the tests were started with.
std::string program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// PATH and the stall limit for the runs of one test, put back afterwards.
class Environment {
public:
    Environment(const std::string& path, const char* stall_seconds) {
        if (const char* old = std::getenv("PATH")) old_path_ = old;
        setenv("PATH", path.c_str(), 1);
        setenv("DEMO_FFMPEG_TIMEOUT", stall_seconds, 1);
    }
    ~Environment() {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("DEMO_FFMPEG_TIMEOUT");
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    std::string old_path_ = "/usr/bin:/bin";
};

// A folder `bin` holding the script as `ffmpeg`, a folder `out` holding the
// user's earlier v.mp4.
void set_up(const ScratchDir& dir, const std::string& script) {
    fs::create_directory(dir / "bin");
    fs::create_directory(dir / "out");
    const fs::path program = dir / "bin" / "ffmpeg";
    std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(dir / "out" / "v.mp4") << earlier_video;
}

ChildEnd capture_30_frames(const ScratchDir& dir) {
    ChildOptions options;
    options.words = {"--dir", SHOW_DIR, "--video", "out/v.mp4", "--max-frames", "30"};
    options.time_limit_seconds = 60;
    return run_capture_child(dir, options);
}

void expect_failed_keeping_the_earlier_video(const ScratchDir& dir, const ChildEnd& end, const std::string& message) {
    ASSERT_FALSE(end.timed_out) << "still running after a minute";
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 3) << end.err.substr(0, 2000);
    EXPECT_NE(end.err.find(message), std::string::npos) << end.err.substr(0, 2000);
    // What a broken ffmpeg says reaches the user in bounded amounts.
    EXPECT_LT(end.err.size(), 20u * 1024);
    EXPECT_EQ(read_text(dir / "out" / "v.mp4"), earlier_video);
    EXPECT_EQ(names_in(dir / "out"), std::set<std::string>{"v.mp4"}) << "temporary files left behind";
}

struct FakeFfmpeg {
    const char* name;
    const char* script;   // the fake ffmpeg's shell script; REAL: the real one
    const char* message;  // a part of what demo-capture says
};

void PrintTo(const FakeFfmpeg& fake, std::ostream* os) { *os << fake.name; }

class UntrustedFfmpeg : public ::testing::TestWithParam<FakeFfmpeg> {};

TEST_P(UntrustedFfmpeg, EndsWithStatus3AndKeepsTheEarlierVideo) {
    if (!show_files_present()) GTEST_SKIP() << "the show's files are missing from " SHOW_DIR;
    const std::string real = program_on_path("ffmpeg");
    const std::string probe = program_on_path("ffprobe");
    if (real.empty() || probe.empty()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    std::string script = GetParam().script;
    for (size_t at; (at = script.find("REAL")) != std::string::npos;) script.replace(at, 4, real);
    ScratchDir dir;
    set_up(dir, script);
    fs::create_symlink(probe, dir / "bin" / "ffprobe");

    // A limit of 1 s for the fakes; a real ffmpeg gets 10.
    const bool fake = GetParam().script == std::string(script);
    const Environment environment((dir / "bin").string() + ":/usr/bin:/bin", fake ? "1" : "10");
    expect_failed_keeping_the_earlier_video(dir, capture_30_frames(dir), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, UntrustedFfmpeg,
    ::testing::Values(
        FakeFfmpeg{"says_done_but_writes_nothing", "cat > /dev/null\nexit 0", "not a video ffprobe can read"},
        FakeFfmpeg{"writes_junk", "cat > /dev/null\nfor last; do :; done\nprintf junk > \"$last\"\nexit 0",
                   "not a video ffprobe can read"},
        // Not exec'd: the shell's child holds the pipes, and is stopped too.
        FakeFfmpeg{"hangs_without_reading", "sleep 3600", "ffmpeg took no frame for 1 s and was stopped"},
        FakeFfmpeg{"hangs_after_reading", "cat > /dev/null\nsleep 3600",
                   "ffmpeg made no progress encoding the video for 1 s and was stopped"},
        FakeFfmpeg{"floods_its_errors", "yes 'ffmpeg: something is wrong' >&2",
                   "ffmpeg took no frame for 1 s and was stopped"},
        FakeFfmpeg{"talks_without_end_after_reading", "cat > /dev/null\nyes 'frame= 1 fps= 1'",
                   "ffmpeg made no progress encoding the video for 1 s and was stopped"},
        // The real ffmpeg, but the finished file keeps only 10 of the 30
        // frames.
        FakeFfmpeg{"cuts_the_video_short",
                   "REAL \"$@\" || exit\nfor last; do :; done\ncase \" $* \" in *\" -c:v copy \"*)\n"
                   "  REAL -loglevel error -y -i \"$last\" -map 0 -c copy -frames:v 10 \"$last.short.mp4\" || exit\n"
                   "  mv \"$last.short.mp4\" \"$last\";;\nesac",
                   "not the video asked for (h264 video with 30 frames and aac sound)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ffmpeg's last pass over an .mp4 moves its data within the file, which
// then is written to without growing: that is progress. Here the muxing run
// rewrites its file in place for 3 s, three times the stall limit.
TEST(CaptureWithRealFfmpeg, WaitsForAFileWrittenInPlace) {
    if (!show_files_present()) GTEST_SKIP() << "the show's files are missing from " SHOW_DIR;
    const std::string real = program_on_path("ffmpeg");
    if (real.empty() || program_on_path("ffprobe").empty()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    ScratchDir dir;
    set_up(dir, real +
                    " \"$@\" || exit\nfor last; do :; done\ncase \" $* \" in *\" -c:v copy \"*)\n"
                    "  i=0; while [ $i -lt 15 ]; do\n"
                    "    dd if=\"$last\" of=\"$last\" bs=1 count=1 conv=notrunc status=none; sleep 0.2; i=$((i+1))\n"
                    "  done;;\nesac");
    const Environment environment((dir / "bin").string() + ":/usr/bin:/bin", "1");
    const ChildEnd end = capture_30_frames(dir);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 0) << end.err;
    const std::string video = read_text(dir / "out" / "v.mp4");
    ASSERT_GT(video.size(), 1000u);
    EXPECT_EQ(video.substr(4, 4), "ftyp");
}

// Without ffprobe on the PATH the file is checked only for not being empty,
// and the user is told so: an empty one still fails, a real one is written.
TEST(CaptureWithoutFfprobe, RefusesAnEmptyVideoAndSaysTheCheckIsSmaller) {
    if (!show_files_present()) GTEST_SKIP() << "the show's files are missing from " SHOW_DIR;
    ScratchDir dir;
    set_up(dir, "cat > /dev/null\nexit 0");
    // No ffprobe in bin; /bin and /usr/bin are left out, cat is given.
    fs::create_symlink(program_on_path("cat"), dir / "bin" / "cat");
    const Environment environment((dir / "bin").string(), "1");
    const ChildEnd end = capture_30_frames(dir);
    expect_failed_keeping_the_earlier_video(dir, end, "the video it wrote is empty");
    EXPECT_NE(end.err.find("ffprobe is not on the PATH"), std::string::npos) << end.err;
}

TEST(CaptureWithoutFfprobe, StillWritesTheVideoOfARealFfmpeg) {
    if (!show_files_present()) GTEST_SKIP() << "the show's files are missing from " SHOW_DIR;
    const std::string real = program_on_path("ffmpeg");
    if (real.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    ScratchDir dir;
    set_up(dir, "exec " + real + " \"$@\"");
    const Environment environment((dir / "bin").string(), "10");
    const ChildEnd end = capture_30_frames(dir);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_NE(end.err.find("ffprobe is not on the PATH"), std::string::npos) << end.err;
    const std::string video = read_text(dir / "out" / "v.mp4");
    EXPECT_GT(video.size(), 1000u);
    EXPECT_EQ(video.substr(4, 4), "ftyp");
}

}  // namespace
}  // namespace capture_test
