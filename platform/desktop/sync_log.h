// A log of sync deliveries beside the sound server's own timing reports, for
// checking the timing against a real server: written only when the
// environment variable DEMO_SYNC_LOG names a file. One line each:
//   rate N                         frames per second
//   path server NAME | path sdl | path silent
//                                  which way the sound goes
//   report SECONDS PLAYED PLAYING FOR
//                                  a timing report: frames played out by then,
//                                  playing or not, for how many seconds
//   queued FRAME                   a sync rendered for stream frame FRAME
//   tick SECONDS HEARD             a display frame: the clock said HEARD frames
//   sync SECONDS FRAME             the sync for FRAME delivered at that tick
//   frames N                       a frame wait returned: the display clock
//                                  counted N frames since the one before
// Seconds are on the steady clock; frames count from the start of the stream
// (on the sound server's path; otherwise from the start of the music).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/desktop/heard_clock.h"

class SyncLog {
public:
    ~SyncLog() { close(); }
    // Opens the file DEMO_SYNC_LOG names, if any.
    void open_from_environment();
    void close();
    bool active() const { return file_ != nullptr; }

    void line(const std::string& text);
    void report(const ServerReport& report);
    void queued(uint64_t frame);
    void tick(double seconds, uint64_t heard);
    void delivered(double seconds, uint64_t frame);
    void frames(uint64_t count);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};
