// A platform that does the least it can, for timing the program's own work:
// display memory and the DAC go to the emulated adapter, the console nowhere.
#include "bench/null_platform.h"

#include <cstdlib>

#include "platform/machine.h"
#include "platform/sound_kit.h"
#include "platform/vga.h"

struct SoundModule {};

namespace {
SoundModule the_module;
SoundTimerCallback retrace = nullptr;
std::function<void()> wait_hook;
}  // namespace

void null_platform_on_wait(std::function<void()> hook) { wait_hook = std::move(hook); }

void sound_startup() {}
bool sound_config() { return true; }
int sound_last_error() { return 0; }
const char* sound_error_message(int) { return ""; }
int32_t sound_refresh_rate() { return vga_refresh_millihz; }
bool sound_init() { return true; }
SoundModule* sound_load_module(const char*) { return &the_module; }
bool sound_set_timer_callbacks(int32_t, bool, SoundTimerCallback pre_retrace, SoundTimerCallback, SoundTimerCallback) {
    retrace = pre_retrace;
    return true;
}
int32_t sound_play_module(SoundModule*, bool) { return 1; }
bool sound_set_music_sync(int32_t, SoundSyncCallback) { return true; }
bool sound_stop_module(int32_t) { return true; }
bool sound_free_module(SoundModule*) { return true; }
bool sound_remove_timer_callbacks() {
    retrace = nullptr;
    return true;
}
bool sound_close() { return true; }

void machine_set_video_mode(int mode) { vga_set_mode(mode); }
void machine_upload_frame(const uint8_t* pixels) { vga_upload_frame(pixels); }
void machine_fill_display(uint8_t colour) { vga_fill(colour); }
uint8_t machine_port_in(uint16_t) { return 0; }
void machine_port_out(uint16_t port, uint8_t value) { vga_port_out(port, value); }
// Every wait is one frame: the clock never holds the program up.
void machine_wait_for_timer() {
    if (wait_hook) wait_hook();
    if (retrace) retrace();
}
void console_write(const char*, size_t) {}
bool console_key_waiting() { return false; }
int console_read_key() { return 13; }
void machine_exit(int status) { std::exit(status); }
