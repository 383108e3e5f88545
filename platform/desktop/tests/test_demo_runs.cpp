// The demo program as a user starts it, on SDL's dummy video and audio
// drivers (or none at all), with nothing on standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

// The start of the closing screen. Tests whose run ends normally require the output to begin with
// it.
const std::string closing_screen_start =
    "Vexalune by ZUXEN\n\nCode      Graphics   Music\nPendrix   Mylso      Quob\n\nGreets go out to:\n";

// Runs the show's files from the build's show directory, where `make play`
// runs them.
class DemoRun : public ::testing::Test {
protected:
    // Skips, rather than fails, each test of this fixture when the show's module is not in
    // DEMO_SHOW_DIR.
    void SetUp() override {
        if (!fs::exists(fs::path(DEMO_SHOW_DIR) / "vexalun4.xm"))
            GTEST_SKIP() << "the show's files are missing: " << DEMO_SHOW_DIR
                         << "/vexalun4.xm (the build's `show` target makes them)";
    }

    // Puts the program path in front as the first argument, runs it in the show directory and
    // selects SDL's dummy video and audio drivers.
    static ChildRun dummy_drivers(std::vector<std::string> arguments) {
        ChildRun run;
        run.arguments = std::move(arguments);
        run.arguments.insert(run.arguments.begin(), DEMO_PROGRAM);
        run.directory = DEMO_SHOW_DIR;
        run.set_environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        return run;
    }
};

// With "0", the run must end by itself with status 0, the closing screen first and no "User exit!"
// line.
TEST_F(DemoRun, NoCycleStartsAndEndsWithTheClosingScreen) {
    const ChildResult result = run_child(dummy_drivers({"0"}));
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find(closing_screen_start), 0u) << result.output;
    EXPECT_EQ(result.output.find("User exit!"), std::string::npos);
}

// "-loop" keeps the show going, so ran_until_interrupt shows it was still running when interrupted
// at 2.5 s. It must still exit with status 0 and the closing screen first.
TEST_F(DemoRun, CtrlCEndsARunningShowLikeEsc) {
    ChildRun run = dummy_drivers({"-loop"});
    run.interrupt_after_seconds = 2.5;
    const ChildResult result = run_child(run);
    EXPECT_TRUE(result.ran_until_interrupt) << result.output;
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find(closing_screen_start), 0u) << result.output;
}

TEST_F(DemoRun, WithoutWindowSystemOrSoundDeviceItSaysSoAndStillRuns) {
    ChildRun run = dummy_drivers({"-loop"});
    // This replaces the dummy drivers, so the video driver is left unset along with both display
    // variables, and the named audio driver does not exist.
    run.set_environment = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    run.unset_environment = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    run.interrupt_after_seconds = 2.5;
    const ChildResult result = run_child(run);
    EXPECT_TRUE(result.ran_until_interrupt) << result.output;
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("No usable sound device"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("No window system: running without a picture"), std::string::npos) << result.output;
    // Here the closing screen need only appear somewhere, since the two notices are in the output
    // as well.
    EXPECT_NE(result.output.find(closing_screen_start), std::string::npos) << result.output;
}

// A module without sync commands cannot end the show: demo says so once
// and plays until Esc (here Ctrl+C).
TEST_F(DemoRun, ModuleWithoutSyncsIsPlayedUntilEscAndSaysSoOnce) {
    // The process id keeps this directory's name apart from other runs.
    const fs::path directory = fs::temp_directory_path() / ("demo_no_syncs_" + std::to_string(getpid()));
    fs::create_directories(directory);
    for (const auto& entry : fs::directory_iterator(DEMO_SHOW_DIR))
        fs::copy_file(entry.path(), directory / entry.path().filename(), fs::copy_options::overwrite_existing);
    // Remakes the module in the copy without sync commands. The directory is single-quoted for the
    // shell, and the tool's output is discarded.
    const std::string make = std::string(MAKE_MUSIC_PATH) + " --no-sync '" + directory.string() + "' > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ChildRun run = dummy_drivers({"1"});
    run.directory = directory.string();
    run.interrupt_after_seconds = 2.5;
    const ChildResult result = run_child(run);
    // Removed before the assertions below, which would return early and leave the directory
    // behind.
    fs::remove_all(directory);
    EXPECT_TRUE(result.ran_until_interrupt) << result.output;
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string line = "The module has no sync commands: the show will not end by itself; Esc ends it.\n";
    const size_t at = result.output.find(line);
    EXPECT_NE(at, std::string::npos) << result.output;
    // A second search, starting just past the first match, must find nothing.
    EXPECT_EQ(result.output.find(line, at + 1), std::string::npos) << "said more than once\n" << result.output;
}

// A module that cannot be played ends the start-up in the kit's error.
TEST(DemoWithBadModule, ReportsTheSoundKitErrorWithStatus255) {
    // One bad-module case. `make` builds the file at the module's path, or is null for no file;
    // `message` must begin the output.
    struct Case {
        const char* what;
        void (*make)(const fs::path& module);  // nullptr: no module file at all
        const char* message;
    };
    const Case cases[] = {
        {"no module file", nullptr, "MIDAS error: Cannot open the module file"},
        {"a text file", [](const fs::path& m) { std::ofstream(m) << "This is not a tracker module.\n"; },
         "MIDAS error: The file is not an XM module"},
        // Refused from its size, not read: a gibibyte that takes no room.
        {"a huge module",
         [](const fs::path& m) {
             std::ofstream(m) << "Extended Module: ";
             // Only the header is written; the rest of the 2^30 bytes comes from the resize.
             fs::resize_file(m, std::uintmax_t{1} << 30);
         },
         "MIDAS error: The module file is too large"},
        // Neither may block the start-up.
        {"a FIFO", [](const fs::path& m) { mkfifo(m.c_str(), 0644); }, "MIDAS error: Cannot open the module file"},
        {"a directory", [](const fs::path& m) { fs::create_directory(m); }, "MIDAS error: Cannot open the module file"},
    };
    for (const Case& c : cases) {
        // One directory name per process, made and removed again for each case.
        const fs::path directory = fs::temp_directory_path() / ("demo_bad_module_" + std::to_string(getpid()));
        fs::create_directories(directory);
        if (c.make) c.make(directory / "vexalun4.xm");
        ChildRun run;
        run.arguments = {DEMO_PROGRAM};
        run.directory = directory.string();
        run.set_environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        const ChildResult result = run_child(run);
        fs::remove_all(directory);
        ASSERT_TRUE(result.exited) << c.what << "\n" << result.output;
        // Each bad module must end the run with status 255, its message first, the module's file
        // name mentioned and no closing screen.
        EXPECT_EQ(result.status, 255) << c.what << "\n" << result.output;
        EXPECT_EQ(result.output.rfind(c.message, 0), 0u) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("vexalun4.xm"), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_EQ(result.output.find("Vexalune by ZUXEN"), std::string::npos) << c.what << "\n" << result.output;
    }
}

}  // namespace
