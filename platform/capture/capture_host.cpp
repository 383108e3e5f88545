// The capture host: the show on a virtual display clock. Each frame wait
// ends one display frame: its sound is made and written, its syncs logged
// and handed to the kit, and the picture shown during it written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/capture/capture_clock.h"
#include "platform/capture/capture_platform.h"
#include "platform/capture/progress.h"
#include "platform/disk_file.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

// A show still running this long after Esc is not going to stop.
constexpr uint64_t frames_allowed_after_escape = 70 * 60;

struct CaptureState {
    CaptureOptions options;
    CaptureOutputs* outputs = nullptr;
    int32_t cycles = 1;
    Progress progress;

    int rate = 44100;
    MusicPlayer* player = nullptr;
    uint64_t play_start = 0;  // output sample at which the play began
    uint64_t frame = 0;       // display frames ended so far
    uint64_t samples = 0;     // sample frames made so far
    std::vector<int16_t> audio;
    std::vector<TimedSync> syncs;  // made in the frames passed, not yet taken
    uint8_t pixels[display_bytes] = {};
    uint8_t dac[768] = {};
    bool escape_pressed = false;
};

CaptureState state;

[[noreturn]] void fail(const std::string& message, int status = capture_status_output_failed) {
    state.progress.end();
    std::fflush(stdout);
    std::fprintf(stderr, "demo-capture: %s\n", message.c_str());
    if (state.outputs != nullptr) state.outputs->abandon();
    std::exit(status);
}

// Ends display frame `state.frame`: its sound and syncs, and the picture
// the display shows during it.
void end_frame() {
    const uint64_t index = state.frame;
    const uint64_t end = samples_by_frame(index + 1, static_cast<uint64_t>(state.rate));
    const size_t count = static_cast<size_t>(end - state.samples);
    state.audio.assign(count * 2, 0);
    const size_t first_sync = state.syncs.size();
    if (state.player != nullptr) music_render(state.player, state.audio.data(), count, state.syncs);
    if (state.outputs != nullptr) {
        state.outputs->write_audio(index, state.audio.data(), count);
        for (size_t i = first_sync; i < state.syncs.size(); ++i) {
            const TimedSync& sync = state.syncs[i];
            state.outputs->log_sync(index, state.play_start + sync.sample, sync.position, sync.pattern, sync.row,
                                    sync.channel, sync.value);
        }
    }
    state.samples = end;
    state.frame = index + 1;

    std::string error;
    if (state.outputs != nullptr && !state.outputs->write_frame(index, state.pixels, state.dac, error)) fail(error);
    state.progress.update(state.frame);
}

}  // namespace

void capture_setup(const CaptureOptions& options, CaptureOutputs* outputs, int32_t cycles) {
    state.options = options;
    // Nothing after a --range is written, so the show ends there, through
    // Esc as with --max-frames; the frames before it do not change.
    if (options.has_range && options.range_last < UINT64_MAX &&
        (options.max_frames == 0 || options.max_frames > options.range_last + 1))
        state.options.max_frames = options.range_last + 1;
    state.outputs = outputs;
    state.cycles = cycles;
    state.rate = options.rate;
    state.progress.start();
    if (state.options.max_frames > 0) state.progress.set_total(state.options.max_frames);
}

void capture_end(int status) {
    state.progress.end();
    std::fflush(stdout);
    std::string error;
    if (state.outputs != nullptr) {
        // A show that failed (a sound-kit error) replaces no earlier file.
        if (status != 0) {
            state.outputs->abandon();
        } else if (!state.outputs->finish(error)) {
            std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
            std::exit(capture_status_output_failed);
        }
    }
    std::exit(status);
}

void host_show_mode(int) {}

void host_present(const uint8_t* pixels, const uint8_t* dac) {
    std::memcpy(state.pixels, pixels, sizeof state.pixels);
    std::memcpy(state.dac, dac, sizeof state.dac);
}

uint32_t host_wait_frame(int32_t rate_millihz) {
    if (rate_millihz == 0) fail("the show waits for a display frame with no frame timer running");
    // Subtracted, not added: a limit near the largest count must not wrap.
    if (state.options.max_frames > 0 && state.frame >= state.options.max_frames &&
        state.frame - state.options.max_frames >= frames_allowed_after_escape)
        fail("the show did not end within a minute of Esc");
    end_frame();
    return 1;
}

// The kit always knows the virtual clock's rate.
int32_t host_refresh_millihz() { return vga_refresh_millihz; }

// --max-frames presses Esc at that frame.
void host_take_keys(std::vector<uint8_t>& scan_codes) {
    if (state.options.max_frames > 0 && state.frame >= state.options.max_frames && !state.escape_pressed) {
        scan_codes.push_back(scan_code_escape);
        state.escape_pressed = true;
    }
}

uint8_t host_timer_byte() { return state.options.seed; }

HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(state.options.dir.empty() ? name : state.options.dir + "/" + name, max_bytes, bytes);
}

// Takes the defaults without asking; offline there is time for the best
// interpolation.
HostSetup host_sound_setup(MixSettings& mix) {
    mix.rate = state.options.rate;
    mix.interpolation = 2;
    return HostSetup::accepted;
}

bool host_audio_open(const MixSettings& mix, std::string&) {
    state.rate = mix.rate;
    return true;
}

void host_audio_play(MusicPlayer* player) {
    state.player = player;
    if (player == nullptr) return;
    // Only the module's syncs end the scenes: without them a capture of one
    // or more cycles would run for ever.
    if (music_sync_commands(music_player_module(player)).empty() && state.cycles != 0) {
        const std::string message = "the module has no sync commands: the show will not end by itself";
        if (state.options.max_frames == 0) fail(message + "; use --max-frames N", capture_status_bad_use);
        std::fprintf(stderr, "demo-capture: %s; it ends at --max-frames %llu\n", message.c_str(),
                     static_cast<unsigned long long>(state.options.max_frames));
    }
    state.play_start = state.samples;
    const int length_ms = music_song_length_ms(player);
    if (state.options.max_frames == 0 && state.cycles > 0 && length_ms > 0) {
        const uint64_t ms = static_cast<uint64_t>(length_ms) * static_cast<uint64_t>(state.cycles);
        state.progress.set_total(state.frame + ms * capture_rate_numerator / (capture_rate_denominator * 1000));
    }
}

void host_audio_take_heard_syncs(std::vector<TimedSync>& due) {
    due.insert(due.end(), state.syncs.begin(), state.syncs.end());
    state.syncs.clear();
}

void host_audio_close() { state.player = nullptr; }

void host_console_write(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

bool host_console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always
// known here; answer as a user going on would.
int host_console_read_key() { return '\r'; }

void host_exit(int status) { capture_end(status); }
