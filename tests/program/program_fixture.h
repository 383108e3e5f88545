// Shared set-up for tests that run the program on the scripted host.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/assets.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "driver/demo.h"
#include "platform/scripted/scripted_host.h"

// Puts every piece of shared program state back to its value at program
// start, and the scripted host to an empty script.
inline void reset_program_state() {
    scripted::reset();
    frame_count.store(0);
    frames_seen = 0;
    sync_value.store(0);
    random_state = 0;
    std::memset(back_buffer, 0, sizeof back_buffer);
    std::memset(base_palette, 0, sizeof base_palette);
    std::memset(fade_target, 0, sizeof fade_target);
    fade_level = 0;
    palette_dirty = 0;
    mask_select = 0;
    overlay_mask = nullptr;
    refresh_rate = 0;
    music_module = nullptr;
    play_handle = 0;
    // Esc ends the show the normal way, as the program's start sets it.
    set_escape_handler(shutdown_demo);
}

struct RunResult {
    bool exited = false;  // ended through machine_exit
    int status = 0;       // exit status, or demo_main's return value
};

// Runs the whole program with these arguments (the program name first).
inline RunResult run_demo(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    try {
        return {false, demo_main(static_cast<int>(args.size()), argv.data())};
    } catch (const ScriptedExit& exit) {
        return {true, exit.status};
    }
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { reset_program_state(); }
};
