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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/desktop/heard_clock.h"
#include "platform/music/music_engine.h"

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
    bool open(const MixSettings& mix, Fill fill, ReportHook hook, void* context, std::string& reason);
    void close();
    bool is_open() const;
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

    // On the library's thread.
    uint64_t written_ = 0;      // frames queued to the stream
    bool timed_ = false;        // a cycle has been timed since the stream (re)started
    double last_consumed_ = 0;  // frames the graph had taken by the last timed cycle
    uint64_t last_ticks_ = 0;   // the graph's clock at it
    double playing_for_ = 0;    // seconds the stream has been taken without a gap
    double cycle_seconds_ = 0;  // the graph's cycle
    double on_the_way_ = 0;     // frames taken by the graph but not yet at the device
    ServerReport last_report_{0, 0, false};

    std::mutex clock_mutex_;  // guards clock_: the library's thread writes, the frame timer reads
    HeardClock clock_{44100, 0.03};
};
