// The display-frame clock's thread and its absolute deadlines.
#include "platform/desktop/frame_timer.h"

namespace {
// With rates in millihertz, n ticks last n × 10^12 / rate nanoseconds.
constexpr uint64_t nanoseconds_per_kilosecond = 1'000'000'000'000ull;
// A clock this far behind (a suspended machine, a debugger) starts afresh
// instead of firing a burst of ticks.
constexpr std::chrono::seconds give_up_catching_up{1};
}  // namespace

// Splitting n into whole multiples of the rate and a remainder keeps n × 10^12 from overflowing.
// At 70086 mHz, n = 140172 gives whole = 2 × 10^12 ns and part = 0.
std::chrono::nanoseconds frame_deadline(uint64_t n, int32_t rate_millihz) {
    const uint64_t rate = static_cast<uint64_t>(rate_millihz);
    const uint64_t whole = n / rate * nanoseconds_per_kilosecond;
    const uint64_t part = n % rate * nanoseconds_per_kilosecond / rate;
    return std::chrono::nanoseconds(static_cast<int64_t>(whole + part));
}

// Stopping first ensures only one run thread exists at a time.
void FrameTimer::start(int32_t rate_millihz, Tick tick) {
    stop();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    thread_ = std::thread([this, rate_millihz, tick] { run(rate_millihz, tick); });
}

void FrameTimer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_asked_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FrameTimer::run(int32_t rate_millihz, Tick tick) {
    using clock = std::chrono::steady_clock;
    clock::time_point start = clock::now();
    uint64_t n = 1;
    // The lock is released only around tick(), so the tick can take other locks without holding up
    // wait_for_tick or stop.
    std::unique_lock lock(mutex_);
    for (;;) {
        const clock::time_point deadline = start + frame_deadline(n, rate_millihz);
        // Returns true only when stop set stopping_, ending the thread.
        if (stop_asked_.wait_until(lock, deadline, [this] { return stopping_; })) return;
        lock.unlock();
        tick();
        lock.lock();
        ++ticks_;
        tick_seen_.notify_all();
        ++n;
        const clock::time_point now = clock::now();
        // More than a second behind, the count starts over from now instead of firing the missed
        // ticks back to back.
        if (now - (start + frame_deadline(n, rate_millihz)) > give_up_catching_up) {
            start = now;
            n = 1;
        }
    }
}

// ticks_returned_ marks the ticks already reported. Without a running thread ticks_ never changes,
// so the call sleeps the full timeout and returns 0.
uint64_t FrameTimer::wait_for_tick(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    tick_seen_.wait_for(lock, timeout, [this] { return ticks_ != ticks_returned_; });
    const uint64_t ticks = ticks_ - ticks_returned_;
    ticks_returned_ = ticks_;
    return ticks;
}

bool FrameTimer::tick_waiting() const {
    std::lock_guard lock(mutex_);
    return ticks_ != ticks_returned_;
}

uint64_t FrameTimer::ticks() const {
    std::lock_guard lock(mutex_);
    return ticks_;
}
