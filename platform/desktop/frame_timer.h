// The display-frame clock: a thread that runs a tick function at a steady
// rate (70.086 Hz for a VGA's 320x200 mode) on absolute deadlines, and lets
// the main thread sleep until the next tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/machine.h"

// Time of the n-th tick after the clock's start at `rate_millihz`. Computed
// from n, not by adding periods, so rounding never accumulates.
std::chrono::nanoseconds frame_deadline(uint64_t n, int32_t rate_millihz);

class FrameTimer {
public:
    using Tick = void (*)();

    ~FrameTimer() { stop(); }
    // (Re)starts the clock with its first tick one period from now.
    void start(int32_t rate_millihz, Tick tick);
    void stop();
    // Returns at once when a tick came since the previous return; otherwise
    // blocks until the next tick or the timeout. Without a running clock it
    // just sleeps the timeout, so a waiting loop never spins. Returns the
    // ticks since the previous return, 0 after a timeout.
    uint64_t wait_for_tick(std::chrono::nanoseconds timeout);
    // A tick came since the last return of wait_for_tick.
    bool tick_waiting() const;
    uint64_t ticks() const;

private:
    void run(int32_t rate_millihz, Tick tick);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable tick_seen_;
    std::condition_variable stop_asked_;
    bool stopping_ = false;
    uint64_t ticks_ = 0;
    uint64_t ticks_returned_ = 0;
};
