// The demo program as a user starts it, on SDL's dummy video and audio
// drivers (or none at all), with nothing on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string closing_screen_start =
    "Vexalune by ZUXEN\n\nCode      Graphics   Music\nPendrix   Mylso      Quob\n\nGreets go out to:\n";

// Runs the show's files from the build's show directory, where `make play`
// runs them.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(DEMO_SHOW_DIR) / "vexalun4.xm"))
            GTEST_SKIP() << "the show's files are missing: " << DEMO_SHOW_DIR
                         << "/vexalun4.xm (the build's `show` target makes them)";
    }

    static ChildRun dummy_drivers(std::vector<std::string> arguments) {
        ChildRun run;
        run.arguments = std::move(arguments);
        run.arguments.insert(run.arguments.begin(), DEMO_PROGRAM);
        run.directory = DEMO_SHOW_DIR;
        run.set_environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        return run;
    }
};

TEST_F(DemoRun, NoCycleStartsAndEndsWithTheClosingScreen) {
    const ChildResult result = run_child(dummy_drivers({"0"}));
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find(closing_screen_start), 0u) << result.output;
    EXPECT_EQ(result.output.find("User exit!"), std::string::npos);
}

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
    run.set_environment = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    run.unset_environment = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    run.interrupt_after_seconds = 2.5;
    const ChildResult result = run_child(run);
    EXPECT_TRUE(result.ran_until_interrupt) << result.output;
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("No usable sound device"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("No window system: running without a picture"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(closing_screen_start), std::string::npos) << result.output;
}

// A module that cannot be played ends the start-up in the kit's error.
TEST(DemoWithBadModule, ReportsTheSoundKitErrorWithStatus255) {
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no module file at all
        const char* message;
    };
    const Case cases[] = {
        {"no module file", nullptr, "MIDAS error: Cannot open the module file"},
        {"a text file", "This is not a tracker module.\n", "MIDAS error: The file is not an XM module"},
    };
    for (const Case& c : cases) {
        const fs::path directory = fs::temp_directory_path() / ("demo_bad_module_" + std::to_string(getpid()));
        fs::create_directories(directory);
        if (c.contents) std::ofstream(directory / "vexalun4.xm") << c.contents;
        ChildRun run;
        run.arguments = {DEMO_PROGRAM};
        run.directory = directory.string();
        run.set_environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        const ChildResult result = run_child(run);
        fs::remove_all(directory);
        ASSERT_TRUE(result.exited) << c.what << "\n" << result.output;
        EXPECT_EQ(result.status, 255) << c.what << "\n" << result.output;
        EXPECT_EQ(result.output.rfind(c.message, 0), 0u) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("vexalun4.xm"), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_EQ(result.output.find("Vexalune by ZUXEN"), std::string::npos) << c.what << "\n" << result.output;
    }
}

}  // namespace
