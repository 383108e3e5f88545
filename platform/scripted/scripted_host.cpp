// The scripted host: its script, its records and the host calls over them.
#include "platform/scripted/scripted_host.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/disk_file.h"
#include "platform/display_clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/pc/probe.h"
#include "platform/vga.h"

namespace scripted {
namespace {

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
    bool gentle_flashes = false;
    std::deque<int> console_keys;
    uint32_t frame_limit = 2'000'000;
    bool keep_pixels = true;
    bool log_ports = false;
    uint32_t frame = 0;
    // The sound device: it keeps one display frame mixed ahead of the
    // frames passed, and hears exactly the samples of the frames passed.
    SoundFormat format;
    SoundMix mix = nullptr;
    uint64_t stream_start = 0;  // the frame the device opened at: the stream's first sample
    uint64_t mixed = 0;         // stream samples mixed
    std::vector<uint8_t> scratch;

    std::vector<std::string> calls;
    std::vector<FrameUpload> frames;
    size_t frame_count = 0;
    std::vector<PaletteUpload> palettes;
    std::vector<std::pair<uint16_t, uint8_t>> ports;
    std::string console;
    std::vector<std::string> files;
};

State state;

void put_bytes(std::vector<uint8_t>& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The music the kit loads: the smallest XM module, one pattern of 64 empty
// rows on two channels and no instruments, enough for the real kit to load,
// play and stop it. The syncs come from the script instead.
const std::vector<uint8_t>& built_in_module() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        const std::string signature = "Extended Module: ";
        out.insert(out.end(), signature.begin(), signature.end());
        out.resize(out.size() + 20, 0);  // the module's name
        out.push_back(0x1A);
        out.resize(out.size() + 20, 0);  // the tracker's name
        put_bytes(out, 0x0104, 2);       // format version
        put_bytes(out, 276, 4);          // header size
        for (const uint32_t field : {1, 0, 2, 1, 0, 1, 6, 125})
            put_bytes(out, field, 2);     // orders, restart, channels, patterns, instruments, linear, speed, tempo
        out.resize(out.size() + 256, 0);  // the order table: pattern 0
        put_bytes(out, 9, 4);             // pattern header size
        out.push_back(0);                 // packing type
        put_bytes(out, 64, 2);            // rows
        put_bytes(out, 0, 2);             // no pattern data: every row empty
        return out;
    }();
    return bytes;
}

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

int fault(const std::string& call) {
    const auto found = state.failures.find(call);
    return found != state.failures.end() ? found->second : 0;
}

void port_out(uint16_t port, uint8_t value) {
    if (state.log_ports) state.ports.emplace_back(port, value);
}

uint64_t stream_samples_by_frame(uint64_t frame) {
    const uint64_t rate = static_cast<uint64_t>(state.format.rate);
    return samples_by_frame(frame, rate) - samples_by_frame(state.stream_start, rate);
}

// A sync scripted for frame F reaches the program after the wait that
// counts frame F: its sample is the first of the display frame F - 1
// ends.
uint64_t stream_sample_of(uint32_t frame) {
    const uint64_t ends = std::max<uint64_t>(frame, state.stream_start + 1) - 1;
    return stream_samples_by_frame(ends);
}

// The scripted syncs are the music's: each is stamped as the piece of the
// stream that holds its sample is mixed.
void add_scripted_syncs(uint64_t first, size_t frames, std::vector<TimedSync>& syncs) {
    while (state.next_sync < state.syncs.size() &&
           stream_sample_of(state.syncs[state.next_sync].frame) < first + frames) {
        const SyncEvent event = state.syncs[state.next_sync++];
        const uint64_t sample = std::max(stream_sample_of(event.frame), first);
        syncs.push_back({sample, 0, 0, 0, 0, static_cast<uint8_t>(event.value)});
    }
}

// Mixes the stream on to the end of display frame `frame`.
void mix_until_frame(uint64_t frame) {
    const uint64_t end = stream_samples_by_frame(frame + 1);
    if (state.mix == nullptr || end <= state.mixed) return;
    const size_t count = static_cast<size_t>(end - state.mixed);
    state.scratch.resize(count * state.format.frame_bytes());
    state.mixed = end;
    state.mix(state.scratch.data(), count);
}

const MachineProbe probe{note, fault, port_out, add_scripted_syncs};

}  // namespace

void reset() {
    machine_set_probe(nullptr);
    machine_reset();
    state = State{};
    machine_set_probe(&probe);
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
void fail(const std::string& call, int code) { state.failures[call] = code; }
void cancel_setup() { state.setup_cancelled = true; }
void choose_gentle_flashes() { state.gentle_flashes = true; }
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
    if (rate_millihz == 0) throw ScriptedHang{"waiting for a frame with no frame timer installed"};
    const int frames = state.frames_per_wait[state.wait_index % state.frames_per_wait.size()];
    ++state.wait_index;
    for (int i = 0; i < frames; ++i)
        if (++state.frame > state.frame_limit) throw ScriptedHang{"frame limit passed"};
    scripted::mix_until_frame(state.frame);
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
    if (std::string(name) == "vexalun4.xm") {
        bytes = scripted::built_in_module();
        return HostRead::ok;
    }
    return read_disk_file(name, max_bytes, bytes);
}

HostSetup host_sound_setup(MixSettings&) { return state.setup_cancelled ? HostSetup::cancelled : HostSetup::accepted; }
bool host_gentle_flashes() { return state.gentle_flashes; }

bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string&) {
    state.format = format;
    state.mix = mix;
    state.stream_start = state.frame;
    state.mixed = 0;
    return true;
}

bool host_audio_heard(uint64_t& sample) {
    sample = scripted::stream_samples_by_frame(state.frame);
    return true;
}

// What was mixed ahead is dropped: the new music starts where the frames
// passed end. A scripted sync whose sample was dropped with it is stamped
// again when it is mixed again.
uint64_t host_audio_music_changed(const MusicPlay*) {
    state.mixed = scripted::stream_samples_by_frame(state.frame);
    while (state.next_sync > 0 && scripted::stream_sample_of(state.syncs[state.next_sync - 1].frame) >= state.mixed)
        --state.next_sync;
    return state.mixed;
}

void host_audio_note_sync(SyncStage, const TimedSync&) {}

void host_audio_close() { state.mix = nullptr; }

void host_console_write(const char* text, size_t length) { state.console.append(text, length); }

bool host_console_key_waiting() { return !state.console_keys.empty(); }

int host_console_read_key() {
    if (state.console_keys.empty()) throw ScriptedHang{"reading a key with none waiting"};
    const int key = state.console_keys.front();
    state.console_keys.pop_front();
    return key;
}

void host_exit(int status) { throw ScriptedExit{status}; }
