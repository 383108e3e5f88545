// The browser host. Two clocks:
// - real time: display frames follow the samples the page reports heard,
//   the music is mixed ahead into the page's audio stream, and a sync is
//   heard by the end of the display frame in which its sample is played;
// - virtual (index.html?frame=N): demo-capture's clock, one display frame
//   per wait, no sound, holding at frame N with the picture shown during it.
#include <cstring>
#include <deque>
#include <vector>

#include "platform/capture/capture_clock.h"
#include "platform/disk_file.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/web/page_bridge.h"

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
    MusicPlayer* player = nullptr;
    uint64_t play_start = 0;  // program sample at which the play began
    uint64_t frame = 0;       // display frames ended so far
    // The program's sample timeline is the stream's less this offset: the
    // stream may already hold silence past the point where a play begins.
    uint64_t stream_offset = 0;
    uint64_t posted = 0;  // stream samples handed to the page
    std::vector<int16_t> audio;
    std::vector<TimedSync> mixed_syncs;
    std::deque<TimedSync> pending_syncs;  // program samples, not yet heard
    std::vector<TimedSync> heard_syncs;   // heard by the end of the frames passed
    uint8_t pixels[display_bytes] = {};   // the picture last presented
    uint8_t dac[768] = {};
    uint8_t rgba[display_bytes * 4] = {};
};

WebState state;

bool real_time() { return state.frame_target < 0; }

// Draws the picture last presented on the page's canvas, in the colours the
// DAC's 6-bit components give on an 8-bit display.
void show_picture() {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = vga_component_to_8bit(state.dac[i]);
    for (int i = 0; i < display_bytes; ++i) {
        const uint8_t* colour = palette + state.pixels[i] * 3;
        uint8_t* out = state.rgba + i * 4;
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 255;
    }
    page_present(state.rgba);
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

// Ends display frame `state.frame`: the syncs heard by its end.
void end_frame() {
    const uint64_t index = state.frame;
    const uint64_t end = samples_by_frame(index + 1, mix_rate);
    while (!state.pending_syncs.empty() && state.pending_syncs.front().sample < end) {
        const TimedSync& sync = state.pending_syncs.front();
        page_log_sync(index, sync.sample, sync.position, sync.row, sync.channel, sync.value);
        state.heard_syncs.push_back(sync);
        state.pending_syncs.pop_front();
    }
    state.frame = index + 1;
}

uint32_t wait_virtual() {
    const uint64_t index = state.frame;
    mix(static_cast<size_t>(samples_by_frame(index + 1, mix_rate) - samples_by_frame(index, mix_rate)));
    end_frame();
    if (index == static_cast<uint64_t>(state.frame_target)) {
        show_picture();
        page_log_clock(index, static_cast<double>(samples_by_frame(index + 1, mix_rate)), 0);
        page_hold();
    }
    if (state.frame % frames_between_yields == 0) {
        page_log_clock(state.frame, static_cast<double>(samples_by_frame(state.frame, mix_rate)), 0);
        page_yield();
    }
    return 1;
}

uint32_t wait_real_time() {
    page_wait_animation_frame();
    const double heard_stream = page_heard_sample();
    const double heard = heard_stream - static_cast<double>(state.stream_offset);
    // Keep the stream ahead of the speakers.
    while (static_cast<double>(state.posted) < heard_stream + mix_lead) {
        mix(mix_chunk);
        page_queue_audio(state.audio.data(), mix_chunk);
        state.posted += mix_chunk;
    }
    const uint64_t first = state.frame;
    while (heard >= 0 && static_cast<double>(samples_by_frame(state.frame + 1, mix_rate)) <= heard) end_frame();
    page_log_clock(state.frame, heard, static_cast<double>(state.stream_offset));
    return static_cast<uint32_t>(state.frame - first);
}

}  // namespace

void web_setup() { state.frame_target = page_frame_target(); }

void host_show_mode(int mode) { page_show_text(mode == video_mode_text); }

void host_present(const uint8_t* pixels, const uint8_t* dac) {
    std::memcpy(state.pixels, pixels, sizeof state.pixels);
    std::memcpy(state.dac, dac, sizeof state.dac);
    // On the virtual clock only the frame held at is shown.
    if (real_time()) show_picture();
}

uint32_t host_wait_frame(int32_t rate_millihz) {
    // Nothing can ever end the wait: hold rather than spin.
    if (rate_millihz == 0) page_hold();
    return real_time() ? wait_real_time() : wait_virtual();
}

int32_t host_refresh_millihz() { return vga_refresh_millihz; }

void host_take_keys(std::vector<uint8_t>& scan_codes) {
    for (int code = page_next_scan_code(); code >= 0; code = page_next_scan_code())
        scan_codes.push_back(static_cast<uint8_t>(code));
}

uint8_t host_timer_byte() { return static_cast<uint8_t>(page_seed()); }

// The show's files are packed with the page and read from its memory.
HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(name, max_bytes, bytes);
}

// The page has no set-up screen. It mixes as demo-capture does, so the two
// give the same samples.
HostSetup host_sound_setup(MixSettings& mix) {
    mix.rate = mix_rate;
    mix.interpolation = 2;
    return HostSetup::accepted;
}

bool host_audio_open(const MixSettings&, std::string&) { return true; }

void host_audio_play(MusicPlayer* player) {
    state.player = player;
    state.pending_syncs.clear();
    if (player == nullptr) {
        if (real_time()) page_flush_audio();
        return;
    }
    // The play begins at the end of the frames counted so far, as in
    // demo-capture. Silence already in the stream past that point moves the
    // program's timeline on (the display clock waits for it); a stream
    // short of it is filled with silence.
    state.play_start = samples_by_frame(state.frame, mix_rate);
    if (!real_time()) return;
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

void host_audio_take_heard_syncs(std::vector<TimedSync>& due) {
    due.insert(due.end(), state.heard_syncs.begin(), state.heard_syncs.end());
    state.heard_syncs.clear();
}

void host_audio_close() { host_audio_play(nullptr); }

void host_console_write(const char* text, size_t length) { page_console_write(text, length); }

bool host_console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always known.
int host_console_read_key() { return '\r'; }

void host_exit(int status) {
    page_log_clock(state.frame, static_cast<double>(samples_by_frame(state.frame, mix_rate)), 0);
    page_ended(status);
    page_hold();
}
