// Playback through PipeWire with its own client library: a stream whose
// process callback renders the music, one buffer per processing cycle.
// Every cycle PipeWire says when that cycle began on the monotonic clock,
// how much of the stream it had taken by then and how long the next frame
// takes to reach the device; the frame being heard at the cycle's start
// follows exactly, and a HeardClock runs on from it. (PipeWire's pulse
// server gives the same position only as of its latest cycle, stamped with
// the time it answers, so a clock built on its reports lags by up to a
// cycle; this way it does not.)
// The clock is read without touching the PipeWire library, so the frame
// timer never waits on its thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/desktop/cycle_timing.h"
#include "platform/desktop/fed_clock.h"
#include "platform/sound_format.h"

class PipeWireOutput {
public:
    // Renders `frames` sample frames into `out`; called on the library's thread.
    using Fill = void (*)(void* context, void* out, size_t frames);
    // Called on the library's thread with each timing report, for the sync log.
    using ReportHook = void (*)(void* context, const ServerReport& report);

    PipeWireOutput();
    ~PipeWireOutput();
    // Connects to the PipeWire daemon and plays what `fill` renders on the
    // default sink. False with a reason when there is no daemon, or the
    // stream does not start within a second or two.
    bool open(const SoundFormat& format, Fill fill, ReportHook hook, void* context, std::string& reason);
    void close();
    bool is_open() const;
    // The daemon or the stream is gone (the daemon ended or was killed, the
    // stream broke): nothing will play any more.
    bool lost() const { return lost_; }
    // Frames of the stream heard now; `seconds` is set to now on the steady
    // clock.
    uint64_t heard_now(double& seconds);
    // "PipeWire 0.3.65"
    const std::string& server() const { return server_; }

private:
    struct Library;  // the library's objects and callbacks
    void report(const ServerReport& report);

    std::unique_ptr<Library> library_;
    Fill fill_ = nullptr;
    ReportHook hook_ = nullptr;
    void* fill_context_ = nullptr;
    int rate_ = 44100;
    size_t frame_bytes_ = 4;
    std::string server_;

    // On the library's data thread.
    uint64_t written_ = 0;  // frames queued to the stream
    CycleTiming timing_{44100};
    double cycle_seconds_ = 0;           // the graph's cycle the clock's run-on limit was set for
    std::atomic<bool> restart_ = false;  // the stream stopped: the next cycle begins a new run
    std::atomic<bool> streamed_ = false;  // the stream has played: an end to it now is a loss
    std::atomic<bool> lost_ = false;

    FedClock clock_{44100, 0.03};  // the library's threads feed it, the frame timer reads it
    std::mutex report_mutex_;      // guards last_report_: the data thread and the loop's thread write
    ServerReport last_report_{0, 0, false};
};
