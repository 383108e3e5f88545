// The heard clock of a sound server's stream, fed by the server library's
// threads (what they hand over, each timing report) and read by the main
// thread. A library's thread is on the sound's deadline and must never wait
// for the main thread, which a busy machine may hold off the processor
// while it reads the clock: so a feeding thread that finds the clock in use
// leaves its news in a queue without a lock, and whichever thread takes the
// clock next applies it first, in the order it came.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/desktop/heard_clock.h"
#include "platform/lock_free_queue.h"

class FedClock {
public:
    FedClock(int rate, double run_on_limit) : clock_(rate, run_on_limit) {}

    // Before the stream starts: a new clock.
    void restart(int rate, double run_on_limit);
    // From the library's threads, never waiting.
    void handed_over(uint64_t handed);
    void report(const ServerReport& report);
    void set_run_on_limit(double seconds);
    // From the main thread: frames heard in all by `seconds`, which `now`
    // sets once every report given before it is taken in.
    template <typename Now>
    uint64_t heard(Now now) {
        std::lock_guard lock(mutex_);
        apply_news();
        const double seconds = now();
        return clock_.heard(seconds);
    }

private:
    struct News {
        enum class Kind { handed, report, limit } kind = Kind::handed;
        uint64_t handed = 0;
        ServerReport report{0, 0, false};
        double limit = 0;
    };
    void tell(const News& news);
    void apply(const News& news);
    void apply_news();  // with mutex_ held

    std::mutex mutex_;
    HeardClock clock_;
    // Far more than arrive between two readings of the clock.
    LockFreeQueue<News, 256> news_;
};
