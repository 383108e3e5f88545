// The browser host. Two clocks:
// - real time: display frames follow the samples the page reports heard,
//   the music is mixed ahead into the page's audio stream, and the sample
//   heard is where the display frames counted end, so a sync is heard by
//   the end of the display frame in which its sample is played;
// - virtual (index.html?frame=N): demo-capture's clock, one display frame
//   per wait, no sound, holding at frame N with the picture shown during it.
// Three sample timelines: the page's stream; the program's, demo-capture's
// own, on which a play begins where a display frame does; and the emulated
// PC's mixed stream, which leaves out the silence this host puts in.
#include <cstring>
#include <vector>

#include "platform/disk_file.h"
#include "platform/display_clock.h"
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
    SoundMix mix = nullptr;
    uint64_t frame = 0;       // display frames ended so far
    uint64_t wait_first = 0;  // the first display frame the last wait ended
    // The program's sample timeline is the stream's less this offset: the
    // stream may already hold silence past the point where a play begins.
    uint64_t stream_offset = 0;
    uint64_t posted = 0;       // stream samples handed to the page
    uint64_t silence_put = 0;  // of them, silence this host put in, not mixed
    std::vector<int16_t> audio;
    // The picture last presented: its colour indices and its palette in the
    // 8-bit components a display shows (the page looks the colours up).
    uint8_t pixels[display_bytes] = {};
    uint8_t palette[768] = {};
    bool shown = false;  // whether the page shows pixels and palette already
};

WebState state;

bool real_time() { return state.frame_target < 0; }

// Hands the picture last presented to the page's canvas.
void show_picture() {
    page_present(state.pixels, state.palette);
    state.shown = true;
}

// Mixes the next `count` samples of the stream into state.audio: the
// music, or silence when nothing plays or the device is closed.
void mix(size_t count) {
    state.audio.assign(count * 2, 0);
    if (state.mix != nullptr) state.mix(state.audio.data(), count);
}

// The emulated PC's mixed samples before program sample `sample` (none
// before its stream began).
uint64_t mixed_before(uint64_t sample) {
    const uint64_t stream = sample + state.stream_offset;
    return stream > state.silence_put ? stream - state.silence_put : 0;
}

uint32_t wait_virtual() {
    const uint64_t index = state.frame;
    mix(static_cast<size_t>(samples_by_frame(index + 1, mix_rate) - samples_by_frame(index, mix_rate)));
    state.wait_first = index;
    state.frame = index + 1;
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
    while (heard >= 0 && static_cast<double>(samples_by_frame(state.frame + 1, mix_rate)) <= heard) ++state.frame;
    state.wait_first = first;
    page_log_clock(state.frame, heard, static_cast<double>(state.stream_offset));
    return static_cast<uint32_t>(state.frame - first);
}

}  // namespace

void web_setup() { state.frame_target = page_frame_target(); }

void host_show_mode(int mode) { page_show_text(mode == video_mode_text); }

void host_present(const uint8_t* pixels, const uint8_t* dac) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = vga_component_to_8bit(dac[i]);
    // A picture the page shows already is not drawn again: an unchanged
    // canvas costs the browser nothing to keep on the screen.
    if (state.shown && std::memcmp(state.pixels, pixels, sizeof state.pixels) == 0 &&
        std::memcmp(state.palette, palette, sizeof palette) == 0)
        return;
    std::memcpy(state.pixels, pixels, sizeof state.pixels);
    std::memcpy(state.palette, palette, sizeof palette);
    state.shown = false;
    // On the virtual clock only the frame held at is shown.
    if (real_time()) show_picture();
}

uint32_t host_wait_frame(int32_t rate_millihz) {
    // Nothing can ever end the wait: hold rather than spin.
    if (rate_millihz == 0) page_hold();
    return real_time() ? wait_real_time() : wait_virtual();
}

int32_t host_refresh_millihz() { return vga_refresh_millihz; }

bool host_gentle_flashes() { return page_gentle_flashes(); }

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
    mix.format = SoundFormat{};
    mix.format.rate = mix_rate;
    mix.interpolation = Interpolation::spline;
    return HostSetup::accepted;
}

// The page's stream takes 16-bit stereo samples at the page's rate.
bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string& reason) {
    if (format.rate != mix_rate || !format.stereo || !format.sixteen_bit) {
        reason = "the page plays 16-bit stereo sound at 44100 Hz only";
        return false;
    }
    state.mix = mix;
    // The mixed stream begins here: in real time after what was posted, on
    // the virtual clock (which posts nothing) with the next display frame.
    state.silence_put = real_time() ? state.posted : samples_by_frame(state.frame, mix_rate);
    return true;
}

// Where the display frames counted end.
bool host_audio_heard(uint64_t& sample) {
    sample = mixed_before(samples_by_frame(state.frame, mix_rate));
    return true;
}

uint64_t host_audio_music_changed(const MusicPlay* play) {
    if (play == nullptr) {
        if (real_time()) page_flush_audio();
        return device_keeps_all;
    }
    // The play begins at the end of the frames counted so far, as in
    // demo-capture. Silence already in the stream past that point moves the
    // program's timeline on (the display clock waits for it); a stream
    // short of it is filled with silence.
    const uint64_t play_start = samples_by_frame(state.frame, mix_rate);
    if (!real_time()) return device_keeps_all;
    const uint64_t wanted = play_start + state.stream_offset;
    if (state.posted > wanted) {
        state.stream_offset = state.posted - play_start;
    } else if (state.posted < wanted) {
        const size_t gap = static_cast<size_t>(wanted - state.posted);
        state.audio.assign(gap * 2, 0);
        page_queue_audio(state.audio.data(), gap);
        state.posted = wanted;
        state.silence_put += gap;
    }
    return device_keeps_all;
}

// For the page's log: each sync with the display frame that holds its
// sample on the program's timeline, among the frames the last wait ended.
void host_audio_note_sync(SyncStage stage, const TimedSync& sync) {
    if (stage != SyncStage::heard) return;
    const uint64_t sample = sync.sample + state.silence_put - state.stream_offset;
    uint64_t frame = state.wait_first;
    while (frame + 1 < state.frame && samples_by_frame(frame + 1, mix_rate) <= sample) ++frame;
    page_log_sync(frame, sample, sync.position, sync.row, sync.channel, sync.value);
}

void host_audio_close() {
    if (real_time()) page_flush_audio();
    state.mix = nullptr;
}

void host_console_write(const char* text, size_t length) { page_console_write(text, length); }

bool host_console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always known.
int host_console_read_key() { return '\r'; }

void host_exit(int status) {
    page_log_clock(state.frame, static_cast<double>(samples_by_frame(state.frame, mix_rate)), 0);
    page_ended(status);
    page_hold();
}
