// A log of sync deliveries beside the sound server's own timing reports, for
// checking the timing against a real server: written only when the
// environment variable DEMO_SYNC_LOG names a file. One line each:
//   rate N                         frames per second
//   path server NAME | path sdl | path silent
//                                  which way the sound goes
//   feeder HOW                     the priority the thread that feeds the
//                                  server got ("SCHED_FIFO 3")
//   device TEXT                    the output device's buffer and clock
//                                  (WASAPI)
//   report SECONDS PLAYED PLAYING FOR
//                                  a timing report: frames played out by then,
//                                  playing or not, for how many seconds
//   queued FRAME                   a sync rendered for stream frame FRAME
//   tick SECONDS HEARD             a display frame: the clock said HEARD frames
//   sync SECONDS FRAME             the sync for FRAME delivered at that tick
//   frames N                       a frame wait returned: the display clock
//                                  counted N frames since the one before
//   dropped N                      N reports and queued syncs not logged (the
//                                  file's writer fell that far behind)
// Seconds are on the steady clock; frames count from the start of the stream
// (on the sound server's path; otherwise from the start of the music).
//
// Reports and queued syncs come from the sound's threads, which must never
// wait for the file: they go through a queue without a lock, and the
// thread that logs the display frames (tick) writes them out.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/desktop/heard_clock.h"
#include "platform/lock_free_queue.h"

class SyncLog {
public:
    ~SyncLog() { close(); }
    // Opens the file DEMO_SYNC_LOG names, if any.
    void open_from_environment();
    void close();
    bool active() const { return file_.load(std::memory_order_relaxed) != nullptr; }

    void line(const std::string& text);
    // From any thread, without waiting.
    void report(const ServerReport& report);
    void queued(uint64_t frame);
    // From the program's thread: these also write out what the sound's
    // threads noted.
    void tick(double seconds, uint64_t heard);
    void delivered(double seconds, uint64_t frame);
    void frames(uint64_t count);

private:
    struct Note {
        bool is_report = false;
        ServerReport report{0, 0, false};
        uint64_t frame = 0;
    };
    void note(const Note& note);
    void write_notes();  // with mutex_ held

    std::mutex mutex_;
    std::atomic<std::FILE*> file_ = nullptr;
    LockFreeQueue<Note, 4096> notes_;
    std::atomic<uint64_t> dropped_ = 0;
};
