/*
 * Runs the demo's sound-kit and machine calls offline, on a virtual display clock instead of real
 * hardware. capture_setup stores the options and outputs. The sound-kit calls load and start a
 * module through the music engine and record the timer and sync callbacks. Each
 * machine_wait_for_timer then calls advance_frame, which renders that frame's samples, writes the
 * audio, logs and delivers its syncs, runs the timer callbacks and writes the VGA picture.
 * Everything shares one file-level CaptureState, and capture_end (also reached through
 * machine_exit) finishes or abandons the outputs and exits the process.
 */
#include "platform/capture/capture_platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/capture/capture_clock.h"
#include "platform/capture/progress.h"
#include "platform/machine.h"
#include "platform/music/music_engine.h"
#include "platform/sound_kit.h"
#include "platform/vga.h"

// Wraps the engine's module so that sound_free_module can release it with music_free and then
// delete the wrapper.
struct SoundModule {
    MusicModule* music;
};

namespace {

// A show still running this long after Esc is not going to stop.
constexpr uint64_t frames_allowed_after_escape = 70 * 60;

struct CaptureState {
    CaptureOptions options;
    CaptureOutputs* outputs = nullptr;
    // Zero skips the no-sync check in sound_load_module; a positive count multiplies the song
    // length into a progress total.
    int32_t cycles = 1;
    Progress progress;

    // Set by sound_init and cleared by sound_close; loading, callbacks and play all fail with
    // kit_error_not_initialised while it is false.
    bool initialised = false;
    int last_error = kit_ok;
    MixSettings mix;
    SoundTimerCallback pre_retrace = nullptr;
    SoundTimerCallback immediate = nullptr;
    SoundTimerCallback in_retrace = nullptr;
    SoundSyncCallback sync = nullptr;
    MusicPlayer* player = nullptr;
    // Nonzero only while a play runs; last_handle only grows, so a handle from an earlier play
    // never matches again.
    int32_t play_handle = 0;
    int32_t last_handle = 0;
    uint64_t play_start = 0;  // output sample at which the play began

    uint64_t frame = 0;    // display frames ended so far
    uint64_t samples = 0;  // sample frames made so far
    // Interleaved stereo: two int16 values for each sample frame, hence count * 2.
    std::vector<int16_t> audio;
    std::vector<TimedSync> syncs;
};

CaptureState state;

// Ends the progress line and flushes stdout first, so the message is not mixed into it, then
// abandons the outputs.
[[noreturn]] void fail(const std::string& message, int status = capture_status_output_failed) {
    state.progress.end();
    std::fflush(stdout);
    std::fprintf(stderr, "demo-capture: %s\n", message.c_str());
    if (state.outputs != nullptr) state.outputs->abandon();
    std::exit(status);
}

// Records the code for sound_last_error and returns false, so boolean kit calls can end with
// return kit_fails(...).
bool kit_fails(int code) {
    state.last_error = code;
    return false;
}

// The sync callback and handle are cleared too, so a stopped play neither delivers syncs nor
// accepts its old handle.
void stop_play() {
    music_stop(state.player);
    state.player = nullptr;
    state.play_handle = 0;
    state.sync = nullptr;
}

// Ends display frame `state.frame`: its sound, its syncs, the retrace, and
// the picture the display shows from that retrace on.
void advance_frame() {
    const uint64_t index = state.frame;
    // Samples are counted from the start of the capture, so each frame takes the difference of two
    // cumulative totals and no rounding in samples_by_frame builds up across frames.
    const uint64_t end = samples_by_frame(index + 1, static_cast<uint64_t>(state.mix.rate));
    const size_t count = static_cast<size_t>(end - state.samples);
    // Zero-filled, so a frame with no player is written as silence.
    state.audio.assign(count * 2, 0);
    state.syncs.clear();
    if (state.player != nullptr) music_render(state.player, state.audio.data(), count, state.syncs);
    if (state.outputs != nullptr) state.outputs->write_audio(index, state.audio.data(), count);
    state.samples = end;

    for (const TimedSync& sync : state.syncs) {
        // The callback may remove itself; each call is checked afresh.
        if (state.sync == nullptr) break;
        // Sync samples count from the start of the play; adding play_start makes them absolute: a
        // play begun at sample 44100 with a sync at 100 logs 44200.
        if (state.outputs != nullptr)
            state.outputs->log_sync(index, state.play_start + sync.sample, sync.position, sync.pattern, sync.row,
                                    sync.channel, sync.value);
        state.sync(sync.value, sync.position, sync.row);
    }

    // Counted before the callbacks run, so anything they read through machine_port_in already sees
    // this frame as ended.
    state.frame = index + 1;
    // Called in the order the retrace brings them: before it, then at once, then during it.
    if (state.pre_retrace != nullptr) state.pre_retrace();
    if (state.immediate != nullptr) state.immediate();
    if (state.in_retrace != nullptr) state.in_retrace();

    std::string error;
    // A frame that cannot be written ends the run with status 3.
    if (state.outputs != nullptr && !state.outputs->write_frame(index, vga.memory, vga.dac, error)) fail(error);
    state.progress.update(state.frame);
}

}  // namespace

void capture_setup(const CaptureOptions& options, CaptureOutputs* outputs, int32_t cycles) {
    // For a range ending at frame 499, max_frames becomes 500 unless it is already 1 to 500; a
    // range_last of UINT64_MAX is left alone, as adding 1 would wrap.
    state.options = options;
    // Nothing after a --range is written, so the show ends there, through
    // Esc as with --max-frames; the frames before it do not change.
    if (options.has_range && options.range_last < UINT64_MAX &&
        (options.max_frames == 0 || options.max_frames > options.range_last + 1))
        state.options.max_frames = options.range_last + 1;
    state.outputs = outputs;
    state.cycles = cycles;
    state.progress.start();
    // Without a frame limit the total stays open until sound_play_module estimates it.
    if (state.options.max_frames > 0) state.progress.set_total(state.options.max_frames);
}

void capture_end(int status) {
    // The player is stopped before the outputs close, so no more audio is rendered.
    if (state.player != nullptr) stop_play();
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

// --- Sound kit ---

void sound_startup() {
    // Reset on every startup, so nothing from an earlier session carries over.
    state.mix = MixSettings{};
    state.mix.rate = state.options.rate;
    // Offline there is time for the best interpolation.
    state.mix.interpolation = 2;
    state.last_error = kit_ok;
}

// The set-up screen takes its defaults without asking.
bool sound_config() {
    state.last_error = kit_ok;
    return true;
}

int sound_last_error() { return state.last_error; }

const char* sound_error_message(int code) { return kit_error_text(code); }

// The refresh rate comes from the VGA constant, in millihertz.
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
    // Only the module's syncs end the scenes: without them a capture of
    // one or more cycles would run for ever.
    if (music_sync_commands(music).empty() && state.cycles != 0) {
        const std::string message = "the module has no sync commands: the show will not end by itself";
        // Without a frame limit this is fatal (status 2) and the module is freed first; with one
        // it is only a warning.
        if (state.options.max_frames == 0) {
            music_free(music);
            fail(message + "; use --max-frames N", capture_status_bad_use);
        }
        std::fprintf(stderr, "demo-capture: %s; it ends at --max-frames %llu\n", message.c_str(),
                     static_cast<unsigned long long>(state.options.max_frames));
    }
    // Owned by the caller until sound_free_module.
    return new SoundModule{music};
}

// The first two arguments are ignored: the timer runs once per display frame whatever rate is
// asked for.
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
    // Only one play at a time: a new one stops the last.
    if (state.player != nullptr) stop_play();
    int error = kit_ok;
    state.player = music_start(module->music, state.mix, loop, error);
    if (state.player == nullptr) {
        kit_fails(error);
        return 0;
    }
    // Remembered so that advance_frame can turn this play's sync samples into capture-wide
    // positions.
    state.play_start = state.samples;
    // Handles start at 1; 0 is the failure value every call returns.
    state.play_handle = ++state.last_handle;
    state.sync = nullptr;
    const int length_ms = music_song_length_ms(state.player);
    // Only when no frame limit gives the total and the cycle count is positive: song length times
    // cycles in milliseconds, turned into frames at capture_rate_numerator /
    // capture_rate_denominator frames a second and added to the current frame.
    if (state.options.max_frames == 0 && state.cycles > 0 && length_ms > 0) {
        const uint64_t ms = static_cast<uint64_t>(length_ms) * static_cast<uint64_t>(state.cycles);
        state.progress.set_total(state.frame + ms * capture_rate_numerator / (capture_rate_denominator * 1000));
    }
    return state.play_handle;
}

bool sound_set_music_sync(int32_t play_handle, SoundSyncCallback callback) {
    // Only the current play's handle is accepted; 0 and stale handles fail.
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
    // Frees the engine's module and then the wrapper.
    if (module == nullptr) return kit_fails(kit_error_bad_handle);
    music_free(module->music);
    delete module;
    return true;
}

bool sound_remove_timer_callbacks() {
    // Works whether or not the kit is initialised.
    state.pre_retrace = state.immediate = state.in_retrace = nullptr;
    return true;
}

bool sound_close() {
    if (state.player != nullptr) stop_play();
    state.pre_retrace = state.immediate = state.in_retrace = nullptr;
    // Loaded modules stay with the caller; only playing and callbacks end here.
    state.initialised = false;
    return true;
}

// --- Machine ---

void machine_set_video_mode(int mode) { vga_set_mode(mode); }

void machine_upload_frame(const uint8_t* pixels) { vga_upload_frame(pixels); }

void machine_fill_display(uint8_t colour) { vga_fill(colour); }

uint8_t machine_port_in(uint16_t port) {
    // The keyboard reads as Esc once max_frames frames have ended and as no key before; the timer
    // counter returns the seed, so anything drawn from it repeats between captures; other ports
    // read 0xFF.
    if (port == port_keyboard_data)
        return state.options.max_frames > 0 && state.frame >= state.options.max_frames ? scan_code_escape : 0;
    if (port == port_timer_counter) return state.options.seed;
    return 0xFF;
}

void machine_port_out(uint16_t port, uint8_t value) { vga_port_out(port, value); }

void machine_wait_for_timer() {
    // Without the frame timer no frame would ever end, so waiting is fatal.
    if (state.pre_retrace == nullptr) fail("the show waits for a display frame with no frame timer running");
    // Subtracted, not added: a limit near the largest count must not wrap.
    if (state.options.max_frames > 0 && state.frame >= state.options.max_frames &&
        state.frame - state.options.max_frames >= frames_allowed_after_escape)
        fail("the show did not end within a minute of Esc");
    // With max_frames 1000, Esc is read from frame 1000 on, and the run fails at frame 5200, 4200
    // frames later; otherwise each wait ends exactly one frame.
    advance_frame();
}

void console_write(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

// No keys are ever pending.
bool console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always
// known here; answer as a user going on would.
int console_read_key() { return '\r'; }

// Routed through capture_end, so the outputs are finished or abandoned before the process exits.
void machine_exit(int status) { capture_end(status); }
