// The null host: the least a host does, and the template for a new one.
// Every call of platform/host.h is here and nothing else is needed. Every
// frame wait is one display frame at once; files come from the current
// directory; there is no picture and no console. The sound device is a
// virtual one: each frame wait takes that frame's samples from the emulated
// PC's mixer and drops them, and the samples of the frames passed are heard.
// The benchmarks time the program's own work on it.
#include "platform/null/null_host.h"

#include <cstdlib>

#include "platform/disk_file.h"
#include "platform/display_clock.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

std::function<void()> wait_hook;

struct Device {
    SoundFormat format;
    SoundMix mix = nullptr;  // nullptr while closed
    uint64_t frames = 0;     // display frames passed since the device opened
    uint64_t mixed = 0;      // stream samples taken from the mixer
    std::vector<uint8_t> samples;
};

Device device;

uint64_t samples_by(uint64_t frames) { return samples_by_frame(frames, static_cast<uint64_t>(device.format.rate)); }

}  // namespace

void null_host_on_wait(std::function<void()> hook) { wait_hook = std::move(hook); }

// --- The display ---

void host_show_mode(int) {}
void host_present(const uint8_t*, const uint8_t*) {}
uint32_t host_wait_frame(int32_t) {
    if (wait_hook) wait_hook();
    if (device.mix != nullptr) {
        ++device.frames;
        const size_t count = static_cast<size_t>(samples_by(device.frames) - device.mixed);
        device.samples.resize(count * device.format.frame_bytes());
        device.mix(device.samples.data(), count);
        device.mixed += count;
    }
    return 1;
}
int32_t host_refresh_millihz() { return vga_refresh_millihz; }
bool host_gentle_flashes() { return false; }

// --- Input ---

void host_take_keys(std::vector<uint8_t>&) {}
uint8_t host_timer_byte() { return 0; }

// --- Files ---

HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(name, max_bytes, bytes);
}

// --- Sound: the device ---

HostSetup host_sound_setup(MixSettings&) { return HostSetup::accepted; }
bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string&) {
    device = Device{};
    device.format = format;
    device.mix = mix;
    return true;
}
bool host_audio_heard(uint64_t& sample) {
    sample = device.mixed;
    return true;
}
uint64_t host_audio_music_changed(const MusicPlay*) { return device_keeps_all; }
void host_audio_note_sync(SyncStage, const TimedSync&) {}
void host_audio_close() { device.mix = nullptr; }

// --- The console ---

void host_console_write(const char*, size_t) {}
bool host_console_key_waiting() { return false; }
int host_console_read_key() { return 13; }
[[noreturn]] void host_exit(int status) { std::exit(status); }
