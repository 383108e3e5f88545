// A progress line on standard error, drawn only when that is a terminal:
// share done, frames per second and time left.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
public:
    void start();
    // Expected number of frames, 0 when unknown; may be refined later.
    void set_total(uint64_t frames) { total_ = frames; }
    void update(uint64_t frames);
    void end();

private:
    bool shown_ = false;
    bool drawn_ = false;
    uint64_t total_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_;
};
