// The capture host: the show on a virtual display clock. Each frame wait
// ends one display frame: its sound is written and the picture shown during
// it; the syncs heard in it are logged. The device keeps one display frame
// mixed ahead of what it has written, as a real device holds a buffer, and
// says exactly which sample the frames written reach.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/capture/capture_setup.h"
#include "platform/capture/progress.h"
#include "platform/disk_file.h"
#include "platform/display_clock.h"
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
    SoundMix mix = nullptr;
    uint64_t frame = 0;          // display frames ended so far
    uint64_t samples = 0;        // sample frames written so far: those of the frames ended
    uint64_t stream_start = 0;   // the sample at which the device opened: the stream's first
    std::vector<int16_t> ahead;  // sample frames mixed from `samples` on, not yet written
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

// Mixes the stream on to the end of display frame `frame`.
void mix_until_frame(uint64_t frame) {
    const uint64_t mixed = state.samples + state.ahead.size() / 2;
    const uint64_t end = samples_by_frame(frame + 1, static_cast<uint64_t>(state.rate));
    if (state.mix == nullptr || end <= mixed) return;
    const size_t old_size = state.ahead.size();
    state.ahead.resize(old_size + static_cast<size_t>(end - mixed) * 2);
    state.mix(state.ahead.data() + old_size, static_cast<size_t>(end - mixed));
}

// Ends display frame `state.frame`: its sound, and the picture the display
// shows during it.
void end_frame() {
    const uint64_t index = state.frame;
    const uint64_t end = samples_by_frame(index + 1, static_cast<uint64_t>(state.rate));
    const size_t count = static_cast<size_t>(end - state.samples);
    mix_until_frame(index + 1);
    // Without an open device the frame is silent.
    if (state.ahead.size() < count * 2) state.ahead.resize(count * 2, 0);
    if (state.outputs != nullptr) state.outputs->write_audio(index, state.ahead.data(), count);
    state.ahead.erase(state.ahead.begin(), state.ahead.begin() + static_cast<std::ptrdiff_t>(count * 2));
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

bool host_gentle_flashes() { return state.options.gentle_flashes; }

HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(state.options.dir.empty() ? name : state.options.dir + "/" + name, max_bytes, bytes);
}

// Takes the defaults without asking; offline there is time for the best
// interpolation.
HostSetup host_sound_setup(MixSettings& mix) {
    mix.format.rate = state.options.rate;
    mix.interpolation = Interpolation::spline;
    return HostSetup::accepted;
}

// The WAV file holds 16-bit stereo samples.
bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string& reason) {
    if (!format.stereo || !format.sixteen_bit) {
        reason = "demo-capture writes 16-bit stereo sound only";
        return false;
    }
    state.rate = format.rate;
    state.mix = mix;
    state.ahead.clear();
    state.stream_start = state.samples;
    return true;
}

bool host_audio_heard(uint64_t& sample) {
    sample = state.samples - state.stream_start;
    return true;
}

// What was mixed ahead is dropped: the new music starts with the next frame.
uint64_t host_audio_music_changed(const MusicPlay* play) {
    state.ahead.clear();
    const uint64_t kept = state.samples - state.stream_start;
    if (play == nullptr) return kept;
    // Only the module's syncs end the scenes: without them a capture of one
    // or more cycles would run for ever.
    if (!play->has_syncs && state.cycles != 0) {
        const std::string message = "the module has no sync commands: the show will not end by itself";
        if (state.options.max_frames == 0) fail(message + "; use --max-frames N", capture_status_bad_use);
        std::fprintf(stderr, "demo-capture: %s; it ends at --max-frames %llu\n", message.c_str(),
                     static_cast<unsigned long long>(state.options.max_frames));
    }
    if (state.options.max_frames == 0 && state.cycles > 0 && play->length_ms > 0) {
        const uint64_t ms = static_cast<uint64_t>(play->length_ms) * static_cast<uint64_t>(state.cycles);
        state.progress.set_total(state.frame + ms * display_rate_numerator / (display_rate_denominator * 1000));
    }
    return kept;
}

// Each sync in the display frame just ended, where the program hears it.
void host_audio_note_sync(SyncStage stage, const TimedSync& sync) {
    if (stage != SyncStage::heard || state.outputs == nullptr || state.frame == 0) return;
    state.outputs->log_sync(state.frame - 1, state.stream_start + sync.sample, sync.position, sync.pattern, sync.row,
                            sync.channel, sync.value);
}

void host_audio_close() {
    state.mix = nullptr;
    state.ahead.clear();
}

void host_console_write(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

bool host_console_key_waiting() { return false; }

// Only the refresh warning reads a key, and the refresh rate is always
// known here; answer as a user going on would.
int host_console_read_key() { return '\r'; }

void host_exit(int status) { capture_end(status); }
