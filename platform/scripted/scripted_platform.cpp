#include "platform/scripted/scripted_platform.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/machine.h"
#include "platform/sound_kit.h"
#include "platform/vga.h"

struct SoundModule {
    int id;
};

namespace scripted {
namespace {

struct Failure {
    int code;
    std::string message;
};

struct State {
    std::vector<int> frames_per_wait{1};
    size_t wait_index = 0;
    std::vector<SyncEvent> syncs;
    size_t next_sync = 0;
    std::vector<KeyEvent> keys;
    size_t next_key = 0;
    uint8_t keyboard_port = 0;
    uint8_t timer_byte = 0;
    int32_t refresh = vga_refresh_millihz;
    std::map<std::string, Failure> failures;
    std::deque<int> console_keys;
    uint32_t frame_limit = 2'000'000;
    bool keep_pixels = true;
    bool log_ports = false;

    int last_error = 0;
    SoundTimerCallback retrace = nullptr;
    SoundSyncCallback sync = nullptr;
    bool playing = false;
    uint32_t frame = 0;
    unsigned dac_writes_since_index = 0;
    std::string module_name;

    std::vector<std::string> calls;
    std::vector<FrameUpload> frames;
    size_t frame_count = 0;
    std::vector<PaletteUpload> palettes;
    std::vector<std::pair<uint16_t, uint8_t>> ports;
    std::string console;
};

State state;
SoundModule the_module{1};

void record(std::string call) { state.calls.push_back(std::move(call)); }

// Records the call; returns false (and sets the kit's error) when the
// script makes it fail.
bool kit_call(const char* name) {
    record(name);
    auto found = state.failures.find(name);
    if (found == state.failures.end()) return true;
    state.last_error = found->second.code;
    return false;
}

void advance_one_frame() {
    ++state.frame;
    if (state.frame > state.frame_limit) throw ScriptedHang{"frame limit passed"};
    while (state.next_key < state.keys.size() && state.keys[state.next_key].frame <= state.frame)
        state.keyboard_port = state.keys[state.next_key++].scan_code;
    while (state.next_sync < state.syncs.size() && state.syncs[state.next_sync].frame <= state.frame) {
        const SyncEvent event = state.syncs[state.next_sync++];
        if (state.sync && state.playing) state.sync(event.value, 0, 0);
    }
    if (state.retrace) state.retrace();
}

}  // namespace

void reset() {
    state = State{};
    vga = VgaState{};
}

void set_frames_per_wait(std::vector<int> pattern) {
    state.frames_per_wait = pattern.empty() ? std::vector<int>{1} : std::move(pattern);
    state.wait_index = 0;
}

void add_sync(uint32_t frame, uint32_t value) {
    state.syncs.push_back({frame, value});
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
void fail(const std::string& operation, int code, const std::string& message) {
    state.failures[operation] = {code, message};
}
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
const std::string& loaded_module_name() { return state.module_name; }

}  // namespace scripted

using scripted::state;

// --- Sound kit ---

void sound_startup() { scripted::record("sound_startup"); }

bool sound_config() {
    if (!scripted::kit_call("sound_config")) return false;
    state.last_error = 0;
    return true;
}

int sound_last_error() { return state.last_error; }

const char* sound_error_message(int code) {
    for (const auto& [name, failure] : state.failures)
        if (failure.code == code) return failure.message.c_str();
    return "No error";
}

int32_t sound_refresh_rate() {
    scripted::record("sound_refresh_rate");
    return state.refresh;
}

bool sound_init() { return scripted::kit_call("sound_init"); }

SoundModule* sound_load_module(const char* file_name) {
    state.module_name = file_name;
    return scripted::kit_call("sound_load_module") ? &scripted::the_module : nullptr;
}

bool sound_set_timer_callbacks(int32_t rate, bool display_sync, SoundTimerCallback pre_retrace,
                               SoundTimerCallback immediate, SoundTimerCallback in_retrace) {
    if (!scripted::kit_call("sound_set_timer_callbacks")) return false;
    state.calls.back() += " " + std::to_string(rate) + (display_sync ? " sync" : " free") +
                          (immediate || in_retrace ? " extra-callbacks" : "");
    state.retrace = pre_retrace;
    return true;
}

int32_t sound_play_module(SoundModule* module, bool loop) {
    if (!scripted::kit_call("sound_play_module")) return 0;
    if (module != &scripted::the_module || !loop) state.calls.back() += " unexpected-arguments";
    state.playing = true;
    state.sync = nullptr;
    return 7;
}

bool sound_set_music_sync(int32_t, SoundSyncCallback callback) {
    if (!scripted::kit_call(callback ? "sound_set_music_sync on" : "sound_set_music_sync off")) return false;
    state.sync = callback;
    return true;
}

bool sound_stop_module(int32_t) {
    if (!scripted::kit_call("sound_stop_module")) return false;
    state.playing = false;
    return true;
}

bool sound_free_module(SoundModule*) { return scripted::kit_call("sound_free_module"); }

bool sound_remove_timer_callbacks() {
    if (!scripted::kit_call("sound_remove_timer_callbacks")) return false;
    state.retrace = nullptr;
    return true;
}

bool sound_close() { return scripted::kit_call("sound_close"); }

// --- Machine ---

void machine_set_video_mode(int mode) {
    scripted::record("set_video_mode " + std::to_string(mode));
    vga_set_mode(mode);
}

void machine_upload_frame(const uint8_t* pixels) {
    scripted::record("upload_frame");
    vga_upload_frame(pixels);
    ++state.frame_count;
    if (state.keep_pixels) state.frames.push_back({state.frame, std::vector<uint8_t>(pixels, pixels + display_bytes)});
}

void machine_fill_display(uint8_t colour) {
    scripted::record("fill_display " + std::to_string(colour));
    vga_fill(colour);
}

uint8_t machine_port_in(uint16_t port) {
    if (port == port_keyboard_data) return state.keyboard_port;
    if (port == port_timer_counter) return state.timer_byte;
    return 0xFF;
}

void machine_port_out(uint16_t port, uint8_t value) {
    if (state.log_ports) state.ports.emplace_back(port, value);
    vga_port_out(port, value);
    if (port == port_dac_write_index) {
        state.dac_writes_since_index = 0;
    } else if (port == port_dac_data && ++state.dac_writes_since_index == 768) {
        scripted::record("palette_upload");
        scripted::PaletteUpload upload{state.frame, {}};
        std::copy(std::begin(vga.dac), std::end(vga.dac), upload.colours.begin());
        state.palettes.push_back(upload);
    }
}

void machine_wait_for_timer() {
    if (!state.retrace) throw ScriptedHang{"waiting for a frame with no frame timer installed"};
    const int frames = state.frames_per_wait[state.wait_index % state.frames_per_wait.size()];
    ++state.wait_index;
    for (int i = 0; i < frames; ++i) scripted::advance_one_frame();
}

void console_write(const char* text, size_t length) { state.console.append(text, length); }

bool console_key_waiting() { return !state.console_keys.empty(); }

int console_read_key() {
    scripted::record("console_read_key");
    if (state.console_keys.empty()) throw ScriptedHang{"reading a key with none waiting"};
    const int key = state.console_keys.front();
    state.console_keys.pop_front();
    return key;
}

void machine_exit(int status) {
    scripted::record("exit " + std::to_string(status));
    throw ScriptedExit{status};
}
