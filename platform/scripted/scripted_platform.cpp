/*
 * Keeps the scripted host in one State value: the script setters fill it, and the host functions
 * read it. host_wait_frame moves the virtual frame on. host_take_keys and
 * host_audio_take_heard_syncs then hand over, in frame order and each from its own cursor, the
 * keys and syncs whose frame has been reached. The probe that reset installs routes the emulated
 * PC's calls, failure checks and port writes through note, fault and port_out, which turn them
 * into records and injected error codes. Exiting, hanging or reading a missing key are thrown as
 * ScriptedExit or ScriptedHang.
 */
#include "platform/scripted/scripted_platform.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/disk_file.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/music/tests/xm_writer.h"
#include "platform/pc/probe.h"
#include "platform/vga.h"

namespace scripted {
namespace {

// The fields up to frame are the script and the virtual clock; the rest are the records. reset
// replaces the whole value, so a new field needs only a default here.
struct State {
    std::vector<int> frames_per_wait{1};
    size_t wait_index = 0;
    std::vector<SyncEvent> syncs;
    size_t next_sync = 0;
    std::vector<KeyEvent> keys;
    size_t next_key = 0;
    uint8_t timer_byte = 0;
    int32_t refresh = vga_refresh_millihz;
    std::map<std::string, int> failures;
    bool setup_cancelled = false;
    std::deque<int> console_keys;
    uint32_t frame_limit = 2'000'000;
    bool keep_pixels = true;
    bool log_ports = false;
    uint32_t frame = 0;

    std::vector<std::string> calls;
    std::vector<FrameUpload> frames;
    size_t frame_count = 0;
    std::vector<PaletteUpload> palettes;
    std::vector<std::pair<uint16_t, uint8_t>> ports;
    std::string console;
    std::vector<std::string> files;
};

State state;

// The music the kit loads: one empty pattern, enough for the real kit to
// load, play and stop it. The syncs come from the script instead.
const std::vector<uint8_t>& built_in_module() {
    // The module is built once, on first use, and kept; host_read_file copies it into the caller's
    // buffer.
    static const std::vector<uint8_t> bytes = [] {
        xm_test::Song song;
        song.patterns.emplace_back(64, song.channels);
        return xm_test::write_xm(song);
    }();
    return bytes;
}

// Every event is listed. An upload_frame is counted even when its pixels are not kept. Pixels and
// the raw 6-bit DAC are copied at the moment of the call and tagged with the current virtual
// frame.
void note(const std::string& event) {
    state.calls.push_back(event);
    if (event == "upload_frame") {
        ++state.frame_count;
        if (state.keep_pixels)
            state.frames.push_back({state.frame, std::vector<uint8_t>(vga.memory, vga.memory + display_bytes)});
    } else if (event == "palette_upload") {
        PaletteUpload upload{state.frame, {}};
        std::copy(std::begin(vga.dac), std::end(vga.dac), upload.colours.begin());
        state.palettes.push_back(upload);
    }
}

// Gives 0 for a call with no injected failure; a call name keeps only the last code set for it.
int fault(const std::string& call) {
    const auto found = state.failures.find(call);
    return found != state.failures.end() ? found->second : 0;
}

void port_out(uint16_t port, uint8_t value) {
    if (state.log_ports) state.ports.emplace_back(port, value);
}

// The probe has static storage, so the pointer given to machine_set_probe stays valid.
const MachineProbe probe{note, fault, port_out};

}  // namespace

void reset() {
    // The probe is detached while the machine resets and the state is replaced, then attached
    // again, so the new records begin empty.
    machine_set_probe(nullptr);
    machine_reset();
    state = State{};
    machine_set_probe(&probe);
}

void set_frames_per_wait(std::vector<int> pattern) {
    // An empty pattern becomes one frame per wait, because host_wait_frame indexes the pattern
    // modulo its size. The cycle restarts at the pattern's start.
    state.frames_per_wait = pattern.empty() ? std::vector<int>{1} : std::move(pattern);
    state.wait_index = 0;
}

void add_sync(uint32_t frame, uint32_t value) {
    state.syncs.push_back({frame, value});
    // Only the undelivered tail is sorted, stably, so syncs for the same frame keep the order they
    // were added in. Example: with syncs at 5 and 9 and only the first delivered, adding 3 gives
    // the tail 3, 9, and 3 goes out at the next take.
    std::stable_sort(state.syncs.begin() + static_cast<long>(state.next_sync), state.syncs.end(),
                     [](const SyncEvent& a, const SyncEvent& b) { return a.frame < b.frame; });
}

void add_key(uint32_t frame, uint8_t scan_code) {
    state.keys.push_back({frame, scan_code});
    std::stable_sort(state.keys.begin() + static_cast<long>(state.next_key), state.keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
}

void set_timer_byte(uint8_t value) { state.timer_byte = value; }
void set_refresh_rate(int32_t millihz) { state.refresh = millihz; }
void fail(const std::string& call, int code) { state.failures[call] = code; }
void cancel_setup() { state.setup_cancelled = true; }
void add_console_keys(const std::vector<int>& keys) {
    state.console_keys.insert(state.console_keys.end(), keys.begin(), keys.end());
}
void set_frame_limit(uint32_t frames) { state.frame_limit = frames; }
void keep_frame_pixels(bool keep) { state.keep_pixels = keep; }
void log_port_writes(bool log) { state.log_ports = log; }

const std::vector<std::string>& calls() { return state.calls; }
const std::vector<FrameUpload>& frame_uploads() { return state.frames; }
size_t frame_upload_count() { return state.frame_count; }
const std::vector<PaletteUpload>& palette_uploads() { return state.palettes; }
const std::vector<std::pair<uint16_t, uint8_t>>& port_writes() { return state.ports; }
const std::string& console_output() { return state.console; }
uint32_t current_frame() { return state.frame; }
size_t console_keys_left() { return state.console_keys.size(); }
const std::vector<std::string>& files_read() { return state.files; }

}  // namespace scripted

using scripted::state;

void host_show_mode(int) {}

void host_present(const uint8_t*, const uint8_t*) {}

uint32_t host_wait_frame(int32_t rate_millihz) {
    // A rate of 0 means no timer is installed, so no frame would ever come.
    if (rate_millihz == 0) throw ScriptedHang{"waiting for a frame with no frame timer installed"};
    // Example: with pattern {1, 2}, successive waits advance 1, 2, 1, 2 frames and return those
    // counts.
    const int frames = state.frames_per_wait[state.wait_index % state.frames_per_wait.size()];
    ++state.wait_index;
    for (int i = 0; i < frames; ++i)
        if (++state.frame > state.frame_limit) throw ScriptedHang{"frame limit passed"};
    return static_cast<uint32_t>(frames);
}

int32_t host_refresh_millihz() { return state.refresh; }

void host_take_keys(std::vector<uint8_t>& scan_codes) {
    while (state.next_key < state.keys.size() && state.keys[state.next_key].frame <= state.frame)
        scan_codes.push_back(state.keys[state.next_key++].scan_code);
}

uint8_t host_timer_byte() { return state.timer_byte; }

// The built-in module under the show's module name; other files from the
// current directory, where a test puts them.
HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    state.files.push_back(name);
    // Only an exact name match gets the built-in module.
    if (std::string(name) == "vexalun4.xm") {
        bytes = scripted::built_in_module();
        return HostRead::ok;
    }
    return read_disk_file(name, max_bytes, bytes);
}

HostSetup host_sound_setup(MixSettings&) { return state.setup_cancelled ? HostSetup::cancelled : HostSetup::accepted; }

bool host_audio_open(const MixSettings&, std::string&) { return true; }

void host_audio_play(MusicPlayer*) {}

// The scripted syncs of the frames passed, whether or not a play runs.
void host_audio_take_heard_syncs(std::vector<TimedSync>& due) {
    while (state.next_sync < state.syncs.size() && state.syncs[state.next_sync].frame <= state.frame) {
        const scripted::SyncEvent event = state.syncs[state.next_sync++];
        // Only the value is carried, cut to 8 bits (0x1FF arrives as 0xFF); sample, position,
        // pattern, row and channel are all 0.
        due.push_back({0, 0, 0, 0, 0, static_cast<uint8_t>(event.value)});
    }
}

void host_audio_close() {}

void host_console_write(const char* text, size_t length) { state.console.append(text, length); }

bool host_console_key_waiting() { return !state.console_keys.empty(); }

int host_console_read_key() {
    // An empty queue would wait for ever, so it is reported as a hang instead.
    if (state.console_keys.empty()) throw ScriptedHang{"reading a key with none waiting"};
    const int key = state.console_keys.front();
    state.console_keys.pop_front();
    return key;
}

void host_exit(int status) { throw ScriptedExit{status}; }
