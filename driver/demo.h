// Program entry, start-up, the scene cycle and the two ways out.
#pragma once

#include <cstdint>

struct SoundModule;

extern const char* const module_file_name;
extern int32_t refresh_rate;
extern SoundModule* music_module;
extern int32_t play_handle;

// Exit statuses of the two early returns: set-up cancelled, and Esc at the
// refresh warning.
constexpr int exit_setup_cancelled = 1;
constexpr int exit_refresh_declined = 1;

// The program: returns only on the two early quits of start-up.
int demo_main(int argc, char** argv);
// Number of scene cycles the command line asks for; negative runs forever.
int32_t parse_cycle_count(int argc, char** argv);
// Normal end: tears the sound kit down, prints the closing screen, status 0.
[[noreturn]] void shutdown_demo();
// Error end after a failing sound-kit call: text mode, message, status 255.
[[noreturn]] void fatal_sound_error();
