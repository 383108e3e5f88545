// Playback through the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio server) with its client library: a stream whose write callback
// renders the music, and the server's timing reports, asked for every 10 ms,
// turned into the frame being heard by a HeardClock. The clock is read
// without touching the server library, so the frame timer never waits on the
// server's thread, nor the server's thread on the frame timer (FedClock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/desktop/fed_clock.h"
#include "platform/sound_format.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

class PulseOutput {
public:
    // Renders `frames` sample frames into `out`; called on the server
    // library's thread.
    using Fill = void (*)(void* context, void* out, size_t frames);
    // Called on the library's thread with each timing report, for the sync log.
    using ReportHook = void (*)(void* context, const ServerReport& report);

    ~PulseOutput() { close(); }
    // Connects to the server's default sink and starts playing what `fill`
    // renders. False with a reason when there is no server or it refuses.
    bool open(const SoundFormat& format, Fill fill, ReportHook hook, void* context, std::string& reason);
    void close();
    bool is_open() const { return mainloop_ != nullptr; }
    // The server or the stream is gone (the server ended or was killed, the
    // stream was killed with the only sink): nothing will play any more.
    bool lost() const { return lost_; }
    // Frames of the stream heard now; `seconds` is set to now on the steady
    // clock, read after every report stamped before it has been taken in.
    uint64_t heard_now(double& seconds);
    const std::string& server() const { return server_; }

private:
    static void context_changed(pa_context* context, void* self);
    static void stream_changed(pa_stream* stream, void* self);
    static void write_wanted(pa_stream* stream, size_t bytes, void* self);
    static void timer_fired(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    static void timing_arrived(pa_stream* stream, int success, void* self);
    static void gave_up(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    bool wait_until_ready(std::string& reason);
    void fail_open(std::string& reason, const std::string& what);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    bool timing_asked_ = false;  // a timing request is on its way
    pa_time_event* deadline_ = nullptr;  // while opening: a server that does not answer in time is given up
    bool gave_up_ = false;
    std::atomic<bool> lost_ = false;

    Fill fill_ = nullptr;
    ReportHook hook_ = nullptr;
    void* fill_context_ = nullptr;
    int rate_ = 44100;
    size_t frame_bytes_ = 4;
    uint64_t written_ = 0;  // frames written to the stream; on the library's thread
    std::string server_;

    FedClock clock_{44100, 0.03};  // the library's thread feeds it, the frame timer reads it
};
