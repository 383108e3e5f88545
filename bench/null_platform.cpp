// The bench's null host: the least a host can do, for timing the program's
// own work. Every frame wait is one frame at once, files come from the
// current directory, and there is no sound, no picture and no console.
#include "bench/null_platform.h"

#include <cstdlib>

#include "platform/disk_file.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {
std::function<void()> wait_hook;
}  // namespace

void null_platform_on_wait(std::function<void()> hook) { wait_hook = std::move(hook); }

void host_show_mode(int) {}
void host_present(const uint8_t*, const uint8_t*) {}
uint32_t host_wait_frame(int32_t) {
    if (wait_hook) wait_hook();
    return 1;
}
int32_t host_refresh_millihz() { return vga_refresh_millihz; }
void host_take_keys(std::vector<uint8_t>&) {}
uint8_t host_timer_byte() { return 0; }
HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(name, max_bytes, bytes);
}
HostSetup host_sound_setup(MixSettings&) { return HostSetup::accepted; }
bool host_audio_open(const MixSettings&, std::string&) { return true; }
void host_audio_play(MusicPlayer*) {}
void host_audio_take_heard_syncs(std::vector<TimedSync>&) {}
void host_audio_close() {}
void host_console_write(const char*, size_t) {}
bool host_console_key_waiting() { return false; }
int host_console_read_key() { return 13; }
void host_exit(int status) { std::exit(status); }
