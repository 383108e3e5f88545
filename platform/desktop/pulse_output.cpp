// Playing the stream through PulseAudio's client library, and asking for its
// timing every 10 ms.
#include "platform/desktop/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/server_output.h"
#include "platform/desktop/steady_seconds.h"

namespace {

// How often the server is asked where it is. The clock runs on from a report
// for at most a few of these before it waits for the next: long enough for a
// busy machine to answer late, short enough that a device that stops without
// a word is not run past by much.
constexpr pa_usec_t report_every_usec = 10 * PA_USEC_PER_MSEC;
constexpr double run_on_limit = 0.03;
// The server buffer asked for: the stream's latency. The clock makes up for
// any latency, so it is generous, to ride out a busy machine without an
// underrun: the server keeps about half of it in the sink and asks for
// more while the other half is still queued, so that half is what a late
// request or a late answer may use up. PULSE_LATENCY_MSEC, if set,
// overrides it inside the library.
constexpr pa_usec_t target_latency_usec = 200 * PA_USEC_PER_MSEC;
constexpr pa_usec_t probe_timeout_usec = 500 * PA_USEC_PER_MSEC;
// A server that takes longer to let the stream start (one that hangs) is
// given up.
constexpr pa_usec_t open_timeout_usec = 3 * PA_USEC_PER_SEC;

// "PulseAudio 16.1"; PipeWire's server calls itself "PulseAudio (on
// PipeWire 0.3.65)", which becomes "PipeWire 0.3.65".
std::string server_label(const pa_server_info* info) {
    const std::string name = info->server_name ? info->server_name : "";
    if (name == "pulseaudio") return std::string("PulseAudio ") + (info->server_version ? info->server_version : "");
    const size_t pipewire = name.find("PipeWire");
    if (pipewire != std::string::npos) return name.substr(pipewire, name.find(')', pipewire) - pipewire);
    return name;
}

}  // namespace

// The sound server is tried unless SDL_AUDIODRIVER asks for another of SDL's
// drivers than its PulseAudio or PipeWire one.
bool sound_server_wanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver == nullptr || *driver == '\0') return true;
    return std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pulse") == 0 ||
           std::strcmp(driver, "pipewire") == 0;
}

// The server's name and version ("PulseAudio 16.1", "PipeWire 0.3.65"), or
// empty when none answers within half a second.
std::string sound_server_name() {
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr) return {};
    std::string label;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Vexalune");
    if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const pa_usec_t give_up = pa_rtclock_now() + probe_timeout_usec;
        pa_operation* asking = nullptr;
        bool answered = false;
        auto got_info = [](pa_context*, const pa_server_info* info, void* out) {
            *static_cast<std::string*>(out) = info ? server_label(info) : "";
        };
        while (!answered && pa_rtclock_now() < give_up) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && asking == nullptr)
                asking = pa_context_get_server_info(context, got_info, &label);
            if (asking != nullptr && pa_operation_get_state(asking) != PA_OPERATION_RUNNING) answered = true;
            if (answered) break;
            if (pa_mainloop_prepare(loop, 20000) < 0 || pa_mainloop_poll(loop) < 0) break;
            pa_mainloop_dispatch(loop);
        }
        if (asking != nullptr) pa_operation_unref(asking);
        if (!answered) label.clear();
        pa_context_disconnect(context);
    }
    if (context != nullptr) pa_context_unref(context);
    pa_mainloop_free(loop);
    return label;
}

void PulseOutput::context_changed(pa_context* context, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) output.lost_ = true;
    pa_threaded_mainloop_signal(output.mainloop_, 0);
}

void PulseOutput::stream_changed(pa_stream* stream, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) output.lost_ = true;
    pa_threaded_mainloop_signal(output.mainloop_, 0);
}

void PulseOutput::gave_up(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    output.gave_up_ = true;
    pa_threaded_mainloop_signal(output.mainloop_, 0);
}

void PulseOutput::write_wanted(pa_stream* stream, size_t bytes, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    while (bytes >= output.frame_bytes_) {
        void* data = nullptr;
        size_t length = bytes;
        if (pa_stream_begin_write(stream, &data, &length) < 0 || data == nullptr) return;
        const size_t frames = std::min(length, bytes) / output.frame_bytes_;
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        output.fill_(output.fill_context_, data, frames);
        if (pa_stream_write(stream, data, frames * output.frame_bytes_, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        output.written_ += frames;
        bytes -= frames * output.frame_bytes_;
        output.clock_.handed_over(output.written_);
    }
}

void PulseOutput::timer_fired(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    if (!output.timing_asked_ && output.stream_ != nullptr && pa_stream_get_state(output.stream_) == PA_STREAM_READY) {
        if (pa_operation* asking = pa_stream_update_timing_info(output.stream_, &PulseOutput::timing_arrived, self)) {
            output.timing_asked_ = true;
            pa_operation_unref(asking);
        }
    }
    pa_context_rttime_restart(output.context_, event, pa_rtclock_now() + report_every_usec);
}

void PulseOutput::timing_arrived(pa_stream* stream, int success, void* self) {
    auto& output = *static_cast<PulseOutput*>(self);
    output.timing_asked_ = false;
    const double now = seconds_now();
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing == nullptr || timing->read_index_corrupt) return;
    // The server has taken read_index bytes of the stream; the sink's
    // latency is what it has taken but not yet played out. The report is
    // stamped on arrival, so it errs a little late, never early.
    const double taken =
        static_cast<double>(timing->read_index < 0 ? 0 : timing->read_index) / static_cast<double>(output.frame_bytes_);
    const double latency = static_cast<double>(timing->sink_usec) * output.rate_ / 1e6;
    // While the stream flows, since_underrun counts the bytes played since
    // it last ran dry.
    const bool playing = timing->playing != 0;
    const double playing_for =
        playing ? static_cast<double>(timing->since_underrun) / static_cast<double>(output.frame_bytes_) / output.rate_
                : 0.0;
    const bool suspended = pa_stream_is_suspended(stream) == 1;
    const ServerReport report{taken - latency, now, playing, playing_for, taken, suspended};
    output.clock_.report(report);
    if (output.hook_) output.hook_(output.fill_context_, report);
}

void PulseOutput::fail_open(std::string& reason, const std::string& what) {
    reason = what;
    if (context_ != nullptr) reason += std::string(": ") + pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(mainloop_);
    close();
}

bool PulseOutput::open(const SoundFormat& format, Fill fill, ReportHook hook, void* context, std::string& reason) {
    close();
    fill_ = fill;
    hook_ = hook;
    fill_context_ = context;
    rate_ = format.rate;
    frame_bytes_ = format.frame_bytes();
    written_ = 0;
    timing_asked_ = false;
    gave_up_ = false;
    lost_ = false;
    clock_.restart(rate_, run_on_limit);

    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) return reason = "no main loop", false;
    pa_threaded_mainloop_lock(mainloop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Vexalune");
    if (context_ == nullptr) return fail_open(reason, "no context"), false;
    pa_context_set_state_callback(context_, &PulseOutput::context_changed, this);
    deadline_ = pa_context_rttime_new(context_, pa_rtclock_now() + open_timeout_usec, &PulseOutput::gave_up, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(mainloop_) < 0)
        return fail_open(reason, "no sound server"), false;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) return fail_open(reason, "no sound server"), false;
        if (gave_up_) return fail_open(reason, "the sound server does not answer"), false;
        pa_threaded_mainloop_wait(mainloop_);
    }

    pa_operation* asking = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto& output = *static_cast<PulseOutput*>(self);
            if (info) output.server_ = server_label(info);
            pa_threaded_mainloop_signal(output.mainloop_, 0);
        },
        this);
    if (asking != nullptr) {
        while (pa_operation_get_state(asking) == PA_OPERATION_RUNNING && !gave_up_) pa_threaded_mainloop_wait(mainloop_);
        pa_operation_unref(asking);
    }

    pa_sample_spec sample_format{};
    sample_format.format = format.sixteen_bit ? PA_SAMPLE_S16NE : PA_SAMPLE_U8;
    sample_format.rate = static_cast<uint32_t>(rate_);
    sample_format.channels = static_cast<uint8_t>(format.channels());
    stream_ = pa_stream_new(context_, "Vexalune", &sample_format, nullptr);
    if (stream_ == nullptr) return fail_open(reason, "the server refused the stream"), false;
    pa_stream_set_state_callback(stream_, &PulseOutput::stream_changed, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::write_wanted, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(target_latency_usec, &sample_format));
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        return fail_open(reason, "the server refused the stream"), false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) return fail_open(reason, "the server refused the stream"), false;
        if (gave_up_) return fail_open(reason, "the stream did not start"), false;
        pa_threaded_mainloop_wait(mainloop_);
    }
    if (deadline_ != nullptr) pa_threaded_mainloop_get_api(mainloop_)->time_free(deadline_);
    deadline_ = nullptr;
    timer_ = pa_context_rttime_new(context_, pa_rtclock_now() + report_every_usec, &PulseOutput::timer_fired, this);
    pa_threaded_mainloop_unlock(mainloop_);
    return true;
}

void PulseOutput::close() {
    if (mainloop_ == nullptr) return;
    pa_threaded_mainloop_lock(mainloop_);
    if (deadline_ != nullptr) {
        pa_threaded_mainloop_get_api(mainloop_)->time_free(deadline_);
        deadline_ = nullptr;
    }
    if (timer_ != nullptr) {
        pa_threaded_mainloop_get_api(mainloop_)->time_free(timer_);
        timer_ = nullptr;
    }
    if (stream_ != nullptr) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
}

uint64_t PulseOutput::heard_now(double& seconds) {
    return clock_.heard([&seconds] { return seconds = seconds_now(); });
}
