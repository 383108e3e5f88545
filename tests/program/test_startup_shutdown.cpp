// Start-up, the command line, teardown, the closing screen and the error exit.
#include <algorithm>

#include "platform/music/music_engine.h"
#include "program_fixture.h"

namespace {

const std::string closing_screen =
    "Vexalune by ZUXEN\n\n"
    "Code      Graphics   Music\n"
    "Pendrix   Mylso      Quob\n"
    "\nGreets go out to:\n"
    "\tNightfall\n\tCosine Drift\n\tParallax\n\tHalcyon\n\tMode X\n\tSinebow\n\tRaster Kids\n"
    "\tand everyone we met at the party\n";

// The size check comes first so that text.size() - tail.size() cannot wrap around as an unsigned
// value when the tail is longer than the text; an empty tail always matches.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The calls of the sound kit and the mode switches, without frame traffic.
std::vector<std::string> kit_and_mode_calls() {
    std::vector<std::string> out;
    // rfind(prefix, 0) == 0 is a prefix test, so logged calls that carry arguments, such as
    // "set_video_mode 19" or "exit 255", are kept whole; only "palette_upload" must match exactly.
    for (const auto& call : scripted::calls())
        if (call.rfind("sound_", 0) == 0 || call.rfind("set_video_mode", 0) == 0 || call.rfind("exit", 0) == 0 ||
            call == "palette_upload")
            out.push_back(call);
    return out;
}

// args are the words after the program name; cycles is what parse_cycle_count must return for
// them.
struct CountCase {
    std::vector<std::string> args;
    int32_t cycles;
};

// Names each case as a command line, for example demo '-loop', in test output.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << "demo";
    for (const auto& arg : c.args) *os << " '" << arg << "'";
}

class CommandLine : public ::testing::TestWithParam<CountCase> {};

TEST_P(CommandLine, GivesCycleCount) {
    std::vector<std::string> args = GetParam().args;
    // The program name goes in front so the case's words start at argv[1], where parse_cycle_count
    // reads them.
    args.insert(args.begin(), "demo");
    std::vector<char*> argv;
    // data() hands out writable pointers into the strings of args, so args must not grow or be
    // destroyed while argv is in use.
    for (auto& arg : args) argv.push_back(arg.data());
    EXPECT_EQ(parse_cycle_count(static_cast<int>(argv.size()), argv.data()), GetParam().cycles);
}

// The table fixes the rules: no argument gives 1 cycle; only the exact word "-loop" gives -1, so
// "-LOOP" gives 0; a number may have leading blanks and a sign, and stops at the first non-digit
// ("2x" gives 2); a blank after the sign, text or an empty word give 0.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::Values(CountCase{{}, 1}, CountCase{{"-loop"}, -1}, CountCase{{"-LOOP"}, 0},
                                           CountCase{{"3"}, 3}, CountCase{{"+2"}, 2}, CountCase{{"2x"}, 2},
                                           CountCase{{"abc"}, 0}, CountCase{{"0"}, 0}, CountCase{{"-1"}, -1},
                                           CountCase{{"-7"}, -7}, CountCase{{"  \t 12"}, 12}, CountCase{{"- 3"}, 0},
                                           CountCase{{""}, 0},
                                           // Past the 32-bit range the count saturates.
                                           CountCase{{"2147483648"}, 2147483647},
                                           CountCase{{"99999999999999999999999"}, 2147483647},
                                           CountCase{{"-2147483648"}, -2147483647 - 1},
                                           CountCase{{"-99999999999999999999999"}, -2147483647 - 1},
                                           // Only the first argument counts.
                                           CountCase{{"2", "-loop"}, 2}, CountCase{{"-loop", "5"}, -1}));

TEST_F(ProgramTest, ZeroCyclesStartsAndTearsDownInOrder) {
    const RunResult result = run_demo({"demo", "0"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // With zero cycles the show itself is empty, so the music sync is switched on and straight
    // off, and teardown undoes start-up in reverse: stop, free, remove timer, close, then text
    // mode 3 after graphics mode 19. The timer rate is logged in millihertz, as the free-running
    // case logs 70000.
    const std::vector<std::string> expected = {
        "sound_startup",
        "sound_config",
        "sound_refresh_rate",
        "sound_init",
        "sound_load_module",
        "set_video_mode 19",
        "palette_upload",
        "sound_set_timer_callbacks 70086 sync",
        "sound_play_module",
        "sound_set_music_sync on",
        "sound_set_music_sync off",
        "sound_stop_module",
        "sound_free_module",
        "sound_remove_timer_callbacks",
        "sound_close",
        "set_video_mode 3",
        "exit 0",
    };
    EXPECT_EQ(kit_and_mode_calls(), expected);
    // Asserted so that an empty list ends the test before index 0 is read.
    ASSERT_FALSE(scripted::files_read().empty());
    EXPECT_EQ(scripted::files_read()[0], "vexalun4.xm");
    EXPECT_TRUE(ends_with(scripted::console_output(), closing_screen));
    // The first upload is all black: fade_level 256 toward a black target.
    ASSERT_EQ(scripted::palette_uploads().size(), 1u);
    for (uint8_t component : scripted::palette_uploads()[0].colours) EXPECT_EQ(component, 0);
    EXPECT_EQ(fade_level, 256);
}

TEST_F(ProgramTest, ClosingScreenIsPrintedAfterPendingKeysAreDiscarded) {
    // Two letters and Enter (13) wait on the console; "abc" parses to zero cycles, so the run goes
    // straight to teardown.
    scripted::add_console_keys({'a', 'b', 13});
    run_demo({"demo", "abc"});
    EXPECT_EQ(scripted::console_keys_left(), 0u);
    const auto& calls = scripted::calls();
    const auto text_mode = std::find(calls.begin(), calls.end(), "set_video_mode 3");
    ASSERT_NE(text_mode, calls.end());
    // Counting from the text-mode switch onward shows the three reads happen after graphics mode
    // is left, one per pending key, before the closing screen.
    EXPECT_EQ(std::count(text_mode, calls.end(), "console_read_key"), 3);
    EXPECT_TRUE(ends_with(scripted::console_output(), closing_screen));
}

TEST_F(ProgramTest, TimerByteSeedsTheRandomGenerator) {
    // The seed is taken from the timer byte unchanged: 201 in, random_state 201 after the run.
    scripted::set_timer_byte(201);
    run_demo({"demo", "0"});
    EXPECT_EQ(random_state, 201u);
}

// operation is the prefix of the logged call made to fail; graphics_mode_reached says whether mode
// 19 was set before it, which is false for config, init and load.
struct FailureCase {
    std::string operation;
    bool graphics_mode_reached;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.operation << " fails"; }

class KitFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override { reset_program_state(); }
};

TEST_P(KitFailure, EndsInTextModeWithMessageAndStatus255) {
    // Every failure uses the no-device error, so the expected message text is the same for each
    // case.
    scripted::fail(GetParam().operation, sound_error_no_device);
    const RunResult result = run_demo({"demo", "0"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(ends_with(scripted::console_output(), "MIDAS error: No usable sound output device\n"))
        << scripted::console_output();
    const std::vector<std::string> calls = kit_and_mode_calls();
    // The failing call, then text mode, then the kit is closed, then exit.
    ASSERT_GE(calls.size(), 4u);
    // A prefix match, so "sound_set_music_sync on" finds its logged call. For the sound_close case
    // the last four are the failing sound_close, "set_video_mode 3", a second sound_close and
    // "exit 255".
    EXPECT_EQ(calls[calls.size() - 4].rfind(GetParam().operation, 0), 0u) << calls[calls.size() - 4];
    EXPECT_EQ(calls[calls.size() - 3], "set_video_mode 3");
    EXPECT_EQ(calls[calls.size() - 2], "sound_close");
    EXPECT_EQ(calls.back(), "exit 255");
    const bool graphics = std::find(calls.begin(), calls.end(), "set_video_mode 19") != calls.end();
    EXPECT_EQ(graphics, GetParam().graphics_mode_reached);
    // The credits are not printed on the error exit.
    EXPECT_EQ(scripted::console_output().find("Vexalune by ZUXEN"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EachKitCall, KitFailure,
    ::testing::Values(FailureCase{"sound_config", false}, FailureCase{"sound_init", false},
                      FailureCase{"sound_load_module", false}, FailureCase{"sound_set_timer_callbacks", true},
                      FailureCase{"sound_play_module", true}, FailureCase{"sound_set_music_sync on", true},
                      FailureCase{"sound_set_music_sync off", true}, FailureCase{"sound_stop_module", true},
                      FailureCase{"sound_free_module", true}, FailureCase{"sound_remove_timer_callbacks", true},
                      FailureCase{"sound_close", true}),
    [](const auto& info) {
        std::string name = info.param.operation;
        // Test names cannot hold spaces, so "sound_set_music_sync off" becomes
        // sound_set_music_sync_off.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A cancelled setup returns without the exit call, so exited is false and nothing past
// sound_config runs, not even sound_close.
TEST_F(ProgramTest, CancelledSetupPrintsUserExitAndStartsNothing) {
    scripted::cancel_setup();
    const RunResult result = run_demo({"demo"});
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, exit_setup_cancelled);
    EXPECT_EQ(scripted::console_output(), "User exit!\n");
    EXPECT_EQ(kit_and_mode_calls(), (std::vector<std::string>{"sound_startup", "sound_config"}));
}

// Printed when the refresh rate reads as 0, as the next two tests set it.
const std::string refresh_warning =
    "Warning! Unable to synchronize to display refresh!\n"
    "This can lead to problems in music output and flickering.\n"
    "This usually happens only when running under Windows 95 - please consider\n"
    "running DOS programs in DOS instead.\n"
    "Press Esc to quit or any other key to continue\n";

// Esc (27) at the warning ends the run before sound_init, without the exit call, with
// exit_refresh_declined.
TEST_F(ProgramTest, EscAtRefreshWarningQuitsWithNothingElse) {
    scripted::set_refresh_rate(0);
    scripted::add_console_keys({27});
    const RunResult result = run_demo({"demo"});
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, exit_refresh_declined);
    EXPECT_EQ(scripted::console_output(), refresh_warning);
    EXPECT_EQ(kit_and_mode_calls(), (std::vector<std::string>{"sound_startup", "sound_config", "sound_refresh_rate"}));
}

TEST_F(ProgramTest, OtherKeyAtRefreshWarningRunsOnAFreeRunning70HzClock) {
    scripted::set_refresh_rate(0);
    scripted::add_console_keys({'x'});
    const RunResult result = run_demo({"demo", "0"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // The warning must open the output; the closing screen follows it.
    EXPECT_EQ(scripted::console_output().rfind(refresh_warning, 0), 0u);
    const auto calls = kit_and_mode_calls();
    // Any key other than Esc goes on, and the timer runs at 70000 millihertz in place of a
    // measured rate.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sound_set_timer_callbacks 70000 sync"), calls.end());
}

struct EscCase {
    const char* name;
    // Each event is a display frame and a keyboard scan code: 0x01 is Esc's press and 0x81 its
    // release; 0x1E and 0x9E are another key's press and release.
    std::vector<scripted::KeyEvent> keys;
};

void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscDuringTheShow : public ::testing::TestWithParam<EscCase> {
protected:
    void SetUp() override { reset_program_state(); }
};

TEST_P(EscDuringTheShow, EndsWithClosingScreen) {
    scripted::keep_frame_pixels(false);
    for (const scripted::KeyEvent& key : GetParam().keys) scripted::add_key(key.frame, key.scan_code);
    // "-loop" asks for endless cycles, so the run can only end with exit 0 if the Esc got through.
    const RunResult result = run_demo({"demo", "-loop"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(ends_with(scripted::console_output(), closing_screen));
    EXPECT_EQ(scripted::calls().back(), "exit 0");
}

// Keys that arrive within one display frame all reach the keyboard port, in
// order: a quick tap's press is not lost behind its release.
INSTANTIATE_TEST_SUITE_P(
    Keys, EscDuringTheShow,
    ::testing::Values(EscCase{"held", {{30, 0x01}}}, EscCase{"tapped_within_a_frame", {{30, 0x01}, {30, 0x81}}},
                      EscCase{"tapped_among_other_keys", {{30, 0x1E}, {30, 0x01}, {30, 0x81}, {30, 0x9E}}},
                      EscCase{"behind_a_full_buffer",
                              [] {
                                  // Forty presses of the same key arrive in frame 30, then the
                                  // Esc.
                                  std::vector<scripted::KeyEvent> keys(40, {30, 0x1E});
                                  keys.push_back({30, 0x01});
                                  return keys;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame at which the show ends after Esc arrives at frame 30 behind
// `keys_before` other key presses and releases in the same frame.
uint32_t frame_ending_after_esc(size_t keys_before) {
    // This helper runs outside a fixture and several times in one test, so it resets the program's
    // state itself before each run.
    reset_program_state();
    scripted::keep_frame_pixels(false);
    // Presses and releases of one key alternate, so an even count leaves it released.
    for (size_t i = 0; i < keys_before; ++i) scripted::add_key(30, i % 2 == 0 ? 0x1E : 0x9E);
    scripted::add_key(30, 0x01);
    const RunResult result = run_demo({"demo", "-loop"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(scripted::calls().back(), "exit 0");
    // After the run the scripted frame counter stands at the frame in which the show ended.
    return scripted::current_frame();
}

// A paste in the terminal brings its thousands of keys in one frame: an Esc
// behind them acts in the same frame as an Esc on its own.
TEST(EscBehindKeys, EndsTheShowInTheFrameOfAnEscAlone) {
    const uint32_t alone = frame_ending_after_esc(0);
    // An Esc alone at frame 30 must end the show within two frames.
    EXPECT_LE(alone, 32u);
    // Each count of keys ahead of the Esc must end in exactly the frame of the lone Esc.
    for (size_t keys_before : {15, 16, 2000})
        EXPECT_EQ(frame_ending_after_esc(keys_before), alone) << keys_before << " keys before the Esc";
}

}  // namespace
