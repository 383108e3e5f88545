// The browser platform's sound kit and machine. Two clocks:
// - real time: display frames follow the samples the page reports heard,
//   the music is mixed ahead into the page's audio stream, and each sync is
//   delivered before the retrace of the frame in which its sample is heard;
// - virtual (index.html?frame=N): demo-capture's clock, one display frame
//   per wait, no sound, holding at frame N with the picture of that retrace.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/capture/capture_clock.h"
#include "platform/disk_file.h"
#include "platform/machine.h"
#include "platform/music/music_engine.h"
#include "platform/sound_kit.h"
#include "platform/vga.h"
#include "platform/web/page_bridge.h"

struct SoundModule {
    MusicModule* music;
};

namespace {

constexpr int mix_rate = 44100;
// Samples mixed ahead of what is heard: enough to ride out a late
// animation frame or a slow scene frame without the stream running dry.
constexpr uint64_t mix_lead = mix_rate * 2 / 5;
constexpr uint64_t mix_chunk = 1024;
// A virtual run lets the browser in this often, in display frames.
constexpr uint64_t frames_between_yields = 256;

struct WebState {
    int64_t frame_target = -1;  // -1: real time

    bool initialised = false;
    int last_error = kit_ok;
    MixSettings mix;
    SoundTimerCallback pre_retrace = nullptr;
    SoundTimerCallback immediate = nullptr;
    SoundTimerCallback in_retrace = nullptr;
    SoundSyncCallback sync = nullptr;
    MusicPlayer* player = nullptr;
    int32_t play_handle = 0;
    int32_t last_handle = 0;
    uint64_t play_start = 0;  // program sample at which the play began

    uint64_t frame = 0;  // display frames ended so far
    // The program's sample timeline is the stream's less this offset: the
    // stream may already hold silence past the point where a play begins.
    uint64_t stream_offset = 0;
    uint64_t posted = 0;  // stream samples handed to the page
    std::vector<int16_t> audio;
    std::vector<TimedSync> mixed_syncs;
    std::deque<TimedSync> pending_syncs;  // program samples, not yet delivered

    bool picture_changed = true;
    uint8_t rgba[64000 * 4] = {};
    int last_scan_code = 0;
};

WebState state;

bool kit_fails(int code) {
    state.last_error = code;
    return false;
}

bool real_time() { return state.frame_target < 0; }

void stop_play() {
    music_stop(state.player);
    state.player = nullptr;
    state.play_handle = 0;
    state.sync = nullptr;
    state.pending_syncs.clear();
    if (real_time()) page_flush_audio();
}

// Mixes `count` samples of the music (silence when nothing plays) into
// state.audio and queues their syncs on the program's timeline.
void mix(size_t count) {
    state.audio.assign(count * 2, 0);
    if (state.player == nullptr) return;
    state.mixed_syncs.clear();
    music_render(state.player, state.audio.data(), count, state.mixed_syncs);
    for (TimedSync sync : state.mixed_syncs) {
        sync.sample += state.play_start;
        state.pending_syncs.push_back(sync);
    }
}

// Ends display frame `state.frame`: the syncs heard by its end, then the
// retrace callbacks.
void end_frame() {
    const uint64_t index = state.frame;
    const uint64_t end = samples_by_frame(index + 1, mix_rate);
    while (!state.pending_syncs.empty() && state.pending_syncs.front().sample < end) {
        const TimedSync sync = state.pending_syncs.front();
        state.pending_syncs.pop_front();
        // The callback may remove itself; each call is checked afresh.
        if (state.sync == nullptr) continue;
        page_log_sync(index, sync.sample, sync.position, sync.row, sync.channel, sync.value);
        state.sync(sync.value, sync.position, sync.row);
    }
    state.frame = index + 1;
    if (state.pre_retrace != nullptr) state.pre_retrace();
    if (state.immediate != nullptr) state.immediate();
    if (state.in_retrace != nullptr) state.in_retrace();
}

void present() {
    if (!state.picture_changed) return;
    state.picture_changed = false;
    uint8_t palette[768];
    vga_palette_rgb(palette);
    for (int i = 0; i < display_bytes; ++i) {
        const uint8_t* colour = palette + vga.memory[i] * 3;
        uint8_t* out = state.rgba + i * 4;
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 255;
    }
    page_present(state.rgba);
}

void wait_virtual() {
    const uint64_t index = state.frame;
    mix(static_cast<size_t>(samples_by_frame(index + 1, mix_rate) - samples_by_frame(index, mix_rate)));
    end_frame();
    if (index == static_cast<uint64_t>(state.frame_target)) {
        state.picture_changed = true;
        present();
        page_log_clock(index, static_cast<double>(samples_by_frame(index + 1, mix_rate)), 0);
        page_hold();
    }
    if (state.frame % frames_between_yields == 0) {
        page_log_clock(state.frame, static_cast<double>(samples_by_frame(state.frame, mix_rate)), 0);
        page_yield();
    }
}

void wait_real_time() {
    present();
    page_wait_animation_frame();
    const double heard_stream = page_heard_sample();
    const double heard = heard_stream - static_cast<double>(state.stream_offset);
    // Keep the stream ahead of the speakers.
    while (static_cast<double>(state.posted) < heard_stream + mix_lead) {
        mix(mix_chunk);
        page_queue_audio(state.audio.data(), mix_chunk);
        state.posted += mix_chunk;
    }
    while (heard >= 0 && static_cast<double>(samples_by_frame(state.frame + 1, mix_rate)) <= heard) end_frame();
    page_log_clock(state.frame, heard, static_cast<double>(state.stream_offset));
}

}  // namespace

void web_setup() {
    state.frame_target = page_frame_target();
    state.mix.rate = mix_rate;
    // The same mix as demo-capture's, so the two give the same samples.
    state.mix.interpolation = 2;
}

// --- Sound kit ---

void sound_startup() { state.last_error = kit_ok; }

// The page has no set-up screen: its choices take their defaults.
bool sound_config() {
    state.last_error = kit_ok;
    return true;
}

int sound_last_error() { return state.last_error; }

const char* sound_error_message(int code) { return kit_error_text(code); }

int32_t sound_refresh_rate() { return vga_refresh_millihz; }

bool sound_init() {
    state.initialised = true;
    return true;
}

SoundModule* sound_load_module(const char* file_name) {
    if (!state.initialised) {
        kit_fails(kit_error_not_initialised);
        return nullptr;
    }
    int error = kit_ok;
    MusicModule* music = music_load(file_name, error);
    if (music == nullptr) {
        kit_fails(error);
        return nullptr;
    }
    return new SoundModule{music};
}

bool sound_set_timer_callbacks(int32_t, bool, SoundTimerCallback pre_retrace, SoundTimerCallback immediate,
                               SoundTimerCallback in_retrace) {
    if (!state.initialised) return kit_fails(kit_error_not_initialised);
    state.pre_retrace = pre_retrace;
    state.immediate = immediate;
    state.in_retrace = in_retrace;
    return true;
}

int32_t sound_play_module(SoundModule* module, bool loop) {
    if (!state.initialised || module == nullptr) {
        kit_fails(state.initialised ? kit_error_bad_handle : kit_error_not_initialised);
        return 0;
    }
    if (state.player != nullptr) stop_play();
    int error = kit_ok;
    state.player = music_start(module->music, state.mix, loop, error);
    if (state.player == nullptr) {
        kit_fails(error);
        return 0;
    }
    // The play begins at the end of the frames counted so far, as in
    // demo-capture. Silence already in the stream past that point moves the
    // program's timeline on (the display clock waits for it); a stream
    // short of it is filled with silence.
    state.play_start = samples_by_frame(state.frame, mix_rate);
    if (real_time()) {
        const uint64_t wanted = state.play_start + state.stream_offset;
        if (state.posted > wanted) {
            state.stream_offset = state.posted - state.play_start;
        } else if (state.posted < wanted) {
            const size_t gap = static_cast<size_t>(wanted - state.posted);
            state.audio.assign(gap * 2, 0);
            page_queue_audio(state.audio.data(), gap);
            state.posted = wanted;
        }
    }
    state.play_handle = ++state.last_handle;
    state.sync = nullptr;
    return state.play_handle;
}

bool sound_set_music_sync(int32_t play_handle, SoundSyncCallback callback) {
    if (play_handle == 0 || play_handle != state.play_handle) return kit_fails(kit_error_bad_handle);
    state.sync = callback;
    return true;
}

bool sound_stop_module(int32_t play_handle) {
    if (play_handle == 0 || play_handle != state.play_handle) return kit_fails(kit_error_bad_handle);
    stop_play();
    return true;
}

bool sound_free_module(SoundModule* module) {
    if (module == nullptr) return kit_fails(kit_error_bad_handle);
    music_free(module->music);
    delete module;
    return true;
}

bool sound_remove_timer_callbacks() {
    state.pre_retrace = state.immediate = state.in_retrace = nullptr;
    return true;
}

bool sound_close() {
    if (state.player != nullptr) stop_play();
    state.pre_retrace = state.immediate = state.in_retrace = nullptr;
    state.initialised = false;
    return true;
}

// --- Machine ---

void machine_set_video_mode(int mode) {
    vga_set_mode(mode);
    page_show_text(mode == video_mode_text);
    state.picture_changed = true;
}

void machine_upload_frame(const uint8_t* pixels) {
    vga_upload_frame(pixels);
    state.picture_changed = true;
}

void machine_fill_display(uint8_t colour) {
    vga_fill(colour);
    state.picture_changed = true;
}

uint8_t machine_port_in(uint16_t port) {
    if (port == port_keyboard_data) {
        // Each code stays readable for at least one read; the last one
        // stays in the port, as in the keyboard controller.
        const int code = page_next_scan_code();
        if (code >= 0) state.last_scan_code = code;
        return static_cast<uint8_t>(state.last_scan_code);
    }
    if (port == port_timer_counter) return static_cast<uint8_t>(page_seed());
    return 0xFF;
}

void machine_port_out(uint16_t port, uint8_t value) {
    if (vga_port_out(port, value)) state.picture_changed = true;
}

void machine_wait_for_timer() {
    if (state.pre_retrace == nullptr) {
        // Nothing can ever end the wait: hold rather than spin.
        page_hold();
    }
    if (real_time())
        wait_real_time();
    else
        wait_virtual();
}

void console_write(const char* text, size_t length) { page_console_write(text, length); }

// The show's files lie in the page's own file system.
bool machine_read_file(const char* name, std::vector<uint8_t>& bytes) {
    return read_disk_file(name, SIZE_MAX, bytes) == HostRead::ok;
}

bool console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always known.
int console_read_key() { return '\r'; }

void machine_exit(int status) {
    if (state.player != nullptr) stop_play();
    present();
    page_log_clock(state.frame, static_cast<double>(samples_by_frame(state.frame, mix_rate)), 0);
    page_ended(status);
    page_hold();
}
