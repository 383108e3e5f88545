// Playing the stream through PipeWire's own library, and timing its cycles.
#include "platform/desktop/pipewire_output.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>

#include <algorithm>
#include <optional>

#include "platform/desktop/steady_seconds.h"

namespace {

// The processing cycle asked for: PipeWire's usual 1024 frames at 48 kHz
// (PIPEWIRE_LATENCY, if set, overrides it inside the library).
constexpr const char* wanted_latency = "1024/48000";
// Without a buffer queued the graph has nothing to take; frames are
// rendered this many at a time when the stream does not say how many.
constexpr uint64_t fallback_frames = 1024;
// A cycle's report comes with the next cycle, so the clock runs on past a
// report for at most this many cycles (and at least the least limit), so
// that a stream that stops without a word is not run past by much.
constexpr double run_on_cycles = 2.5;
// Also the limit the clock starts with in open, before any cycle's length is known. For a
// 1024/48000 cycle (about 21.3 ms), 2.5 cycles give about 53 ms, which is above this floor.
constexpr double least_run_on_limit = 0.03;
// The stream must be playing within this long.
constexpr double start_timeout_seconds = 2.0;

void start_library() {
    static const bool started = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)started;
}

}  // namespace

// The hooks and event tables stay registered with the library while the stream lives, so they live
// here behind library_'s pointer and keep one address. state, error and version are written by
// callbacks on the loop's thread and read by open while it holds the loop lock.
struct PipeWireOutput::Library {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook core_listener{};
    spa_hook stream_listener{};
    pw_core_events core_events{};
    pw_stream_events stream_events{};
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    std::string error;
    std::string version;

    // `self` in each of these is the PipeWireOutput passed to the add_listener calls, not the
    // Library.
    static void core_info(void* self, const pw_core_info* info);
    static void core_error(void* self, uint32_t id, int seq, int res, const char* message);
    static void state_changed(void* self, pw_stream_state old, pw_stream_state state, const char* error);
    static void process(void* self);
};

void PipeWireOutput::Library::core_info(void* self, const pw_core_info* info) {
    auto& output = *static_cast<PipeWireOutput*>(self);
    // Only a version that has arrived by the end of open's wait goes into server_; otherwise
    // server_ is plain "PipeWire".
    if (info != nullptr && info->version != nullptr) output.library_->version = info->version;
    pw_thread_loop_signal(output.library_->loop, false);
}

void PipeWireOutput::Library::core_error(void* self, uint32_t id, int, int res, const char* message) {
    auto& output = *static_cast<PipeWireOutput*>(self);
    // Errors on other objects are ignored here. Setting error also ends open's wait, since that
    // loop stops on any non-empty error.
    if (id == PW_ID_CORE) {
        // An error on the core is the connection's: the daemon is gone.
        output.lost_ = true;
        output.library_->error = message != nullptr ? message : spa_strerror(res);
        pw_thread_loop_signal(output.library_->loop, false);
    }
}

void PipeWireOutput::Library::state_changed(void* self, pw_stream_state, pw_stream_state state, const char* error) {
    auto& output = *static_cast<PipeWireOutput*>(self);
    Library& library = *output.library_;
    library.state = state;
    if (state == PW_STREAM_STATE_ERROR) library.error = error != nullptr ? error : "stream error";
    if (state == PW_STREAM_STATE_STREAMING) output.streamed_ = true;
    // The stream sits unconnected before it first streams, so that state counts as a loss only
    // after it has streamed.
    if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && output.streamed_))
        output.lost_ = true;
    ServerReport held;
    {
        // The data thread writes last_report_ in report(), so it is copied under the mutex.
        std::lock_guard lock(output.report_mutex_);
        held = output.last_report_;
    }
    // Sent only when the last report said playing, so repeated changes away from streaming feed at
    // most one suspended report until a playing one comes. It is stamped now so the clock holds
    // from this moment, and restart_ makes the next process call start the cycle timing afresh.
    if (state != PW_STREAM_STATE_STREAMING && held.playing) {
        // Paused (the sink was suspended or the stream unlinked) or broken:
        // nothing plays until it streams again.
        held.seconds = seconds_now();
        held.playing = false;
        held.suspended = true;
        output.report(held);
        output.restart_ = true;
    }
    pw_thread_loop_signal(library.loop, false);
}

void PipeWireOutput::Library::process(void* self) {
    auto& output = *static_cast<PipeWireOutput*>(self);
    Library& library = *output.library_;
    // exchange clears the flag in the same step, so a restart asked for once is carried out once.
    if (output.restart_.exchange(false)) output.timing_.restart();
    pw_time time{};
    // A zero denominator would divide by zero in tick_seconds below, and a zero `now` means no
    // usable time.
    if (pw_stream_get_time_n(library.stream, &time, sizeof time) == 0 && time.now > 0 && time.rate.denom > 0) {
        CycleTime cycle;
        cycle.seconds = static_cast<double>(time.now) / 1e9;
        cycle.ticks = time.ticks;
        cycle.tick_seconds = static_cast<double>(time.rate.num) / static_cast<double>(time.rate.denom);
        cycle.delay = static_cast<double>(time.delay);
        cycle.queued = static_cast<double>(time.queued);  // in frames: see buffer->size below
        cycle.buffered = static_cast<double>(time.buffered);
        if (const std::optional<ServerReport> report = output.timing_.cycle(cycle, output.written_)) {
            // The limit is reset only when the cycle length changes, and before the report is
            // passed on. For example, 256/48000 (about 5.3 ms) gives 13 ms, raised to the 0.03
            // floor.
            if (output.timing_.cycle_seconds() != output.cycle_seconds_) {
                output.cycle_seconds_ = output.timing_.cycle_seconds();
                output.clock_.set_run_on_limit(std::max(least_run_on_limit, run_on_cycles * output.cycle_seconds_));
            }
            output.report(*report);
        }
    }

    // Every buffer the stream has free is filled this cycle. Example: maxsize 16384 bytes at 4
    // bytes a frame is room for 4096 frames. With requested at 0 this gives 1024 frames, a
    // 4096-byte chunk.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(library.stream)) {
        spa_data& data = buffer->buffer->datas[0];
        uint64_t frames = 0;
        if (data.data != nullptr) {
            const uint64_t room = data.maxsize / output.frame_bytes_;
            frames = std::min(room, buffer->requested > 0 ? buffer->requested : fallback_frames);
            output.fill_(output.fill_context_, data.data, frames);
        }
        // An unmapped buffer is still queued back, with an empty chunk, so the stream does not run
        // out of buffers.
        data.chunk->offset = 0;
        data.chunk->stride = static_cast<int32_t>(output.frame_bytes_);
        data.chunk->size = static_cast<uint32_t>(frames * output.frame_bytes_);
        buffer->size = frames;  // the stream's time counts what is queued in these units: frames
        output.written_ += frames;
        pw_stream_queue_buffer(library.stream, buffer);
    }
    // The clock's ceiling is timing_.reachable of the total written, not written_ itself.
    output.clock_.handed_over(output.timing_.reachable(output.written_));
}

PipeWireOutput::PipeWireOutput() = default;

PipeWireOutput::~PipeWireOutput() { close(); }

bool PipeWireOutput::is_open() const { return library_ != nullptr; }

// Called on the data thread from process and on the loop's thread from state_changed. The stored
// copy is what state_changed later turns into a suspended report.
void PipeWireOutput::report(const ServerReport& report) {
    clock_.report(report);
    {
        std::lock_guard lock(report_mutex_);
        last_report_ = report;
    }
    if (hook_) hook_(fill_context_, report);
}

bool PipeWireOutput::open(const SoundFormat& format, Fill fill, ReportHook hook, void* context, std::string& reason) {
    // Everything is reset before any PipeWire thread exists, so no callback sees the previous
    // stream's state.
    close();
    fill_ = fill;
    hook_ = hook;
    fill_context_ = context;
    rate_ = format.rate;
    frame_bytes_ = format.frame_bytes();
    written_ = 0;
    timing_ = CycleTiming(rate_);
    cycle_seconds_ = 0;
    restart_ = false;
    streamed_ = false;
    lost_ = false;
    clock_.restart(rate_, least_run_on_limit);
    {
        std::lock_guard lock(report_mutex_);
        // Not playing, so a state change before the first real report sends no suspended report.
        last_report_ = {0, 0, false};
    }

    start_library();
    library_ = std::make_unique<Library>();
    Library& library = *library_;
    library.core_events.version = PW_VERSION_CORE_EVENTS;
    library.core_events.info = &Library::core_info;
    library.core_events.error = &Library::core_error;
    library.stream_events.version = PW_VERSION_STREAM_EVENTS;
    library.stream_events.state_changed = &Library::state_changed;
    library.stream_events.process = &Library::process;

    library.loop = pw_thread_loop_new("vexalune-sound", nullptr);
    // Each failure sets reason, closes and returns false. close checks every pointer, so it tears
    // down whatever part was built.
    if (library.loop == nullptr) return reason = "no PipeWire loop", close(), false;
    library.context = pw_context_new(pw_thread_loop_get_loop(library.loop), nullptr, 0);
    if (library.context == nullptr || pw_thread_loop_start(library.loop) < 0)
        return reason = "no PipeWire context", close(), false;
    // The lock is held from connecting until the wait ends. pw_thread_loop_timed_wait releases it
    // while waiting so the callbacks can run.
    pw_thread_loop_lock(library.loop);
    library.core = pw_context_connect(library.context, nullptr, 0);
    if (library.core == nullptr) {
        // Unlocked before close, which takes the loop lock itself.
        pw_thread_loop_unlock(library.loop);
        return reason = "no PipeWire daemon", close(), false;
    }
    // `this` becomes the `self` of every callback.
    pw_core_add_listener(library.core, &library.core_listener, &library.core_events, this);

    pw_properties* properties =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
                          PW_KEY_APP_NAME, "Vexalune", PW_KEY_NODE_NAME, "Vexalune", nullptr);
    pw_properties_set(properties, PW_KEY_NODE_LATENCY, wanted_latency);
    library.stream = pw_stream_new(library.core, "Vexalune", properties);
    if (library.stream == nullptr) {
        pw_thread_loop_unlock(library.loop);
        return reason = "PipeWire refused the stream", close(), false;
    }
    pw_stream_add_listener(library.stream, &library.stream_listener, &library.stream_events, this);

    spa_audio_info_raw raw{};
    raw.format = format.sixteen_bit ? SPA_AUDIO_FORMAT_S16 : SPA_AUDIO_FORMAT_U8;
    raw.rate = static_cast<uint32_t>(rate_);
    raw.channels = static_cast<uint32_t>(format.channels());
    if (format.stereo) {
        raw.position[0] = SPA_AUDIO_CHANNEL_FL;
        raw.position[1] = SPA_AUDIO_CHANNEL_FR;
    } else {
        raw.position[0] = SPA_AUDIO_CHANNEL_MONO;
    }
    uint8_t pod_space[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, pod_space, sizeof pod_space);
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &raw)};
    // The process callback runs on PipeWire's own thread, within the cycle
    // that takes what it renders.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    // PW_ID_ANY with AUTOCONNECT leaves the choice of sink to PipeWire.
    if (pw_stream_connect(library.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
        pw_thread_loop_unlock(library.loop);
        return reason = "PipeWire refused the stream", close(), false;
    }
    const double give_up = seconds_now() + start_timeout_seconds;
    // Each wait lasts up to a second unless a callback signals. So with no signal the give-up can
    // be passed by up to about a second.
    while (library.state != PW_STREAM_STATE_STREAMING && library.error.empty() && seconds_now() < give_up)
        pw_thread_loop_timed_wait(library.loop, 1);
    // Copied while still locked, because the callbacks write these on the loop's thread.
    const bool streaming = library.state == PW_STREAM_STATE_STREAMING;
    const std::string error = library.error;
    server_ = "PipeWire" + (library.version.empty() ? std::string() : " " + library.version);
    pw_thread_loop_unlock(library.loop);
    if (!streaming) {
        reason = error.empty() ? "the PipeWire stream did not start" : "PipeWire: " + error;
        close();
        return false;
    }
    return true;
}

void PipeWireOutput::close() {
    if (library_ == nullptr) return;
    Library& library = *library_;
    if (library.loop != nullptr) {
        pw_thread_loop_lock(library.loop);
        if (library.stream != nullptr) {
            // Listeners are removed under the lock before disconnecting. That way no callback runs
            // against objects being torn down, nor alongside this.
            spa_hook_remove(&library.stream_listener);
            pw_stream_disconnect(library.stream);
            pw_stream_destroy(library.stream);
            library.stream = nullptr;
        }
        if (library.core != nullptr) {
            spa_hook_remove(&library.core_listener);
            pw_core_disconnect(library.core);
            library.core = nullptr;
        }
        pw_thread_loop_unlock(library.loop);
        // The thread is stopped only after the lock is released. The context and loop are
        // destroyed after that, once no callback can run.
        pw_thread_loop_stop(library.loop);
    }
    if (library.context != nullptr) pw_context_destroy(library.context);
    if (library.loop != nullptr) pw_thread_loop_destroy(library.loop);
    library_.reset();
}

uint64_t PipeWireOutput::heard_now(double& seconds) {
    // The time is read inside clock_.heard through the lambda, which also stores it in `seconds`.
    // The caller thus gets the very time the answer is for.
    return clock_.heard([&seconds] { return seconds = seconds_now(); });
}
