// The progress line on standard error.
#include "platform/capture/progress.h"

#include <unistd.h>

#include <cstdio>

void Progress::start() {
    // Decided once per start: when standard error is not a terminal, update never draws and end
    // has nothing to clear.
    shown_ = isatty(STDERR_FILENO) != 0;
    started_ = last_ = std::chrono::steady_clock::now();
}

void Progress::update(uint64_t frames) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most four redraws a second; calls in between return at once.
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    // Share and time left need a known total not yet passed, else total_ - frames would wrap; 300
    // of 1200 frames at 60 frames/s shows 25.0% and 0:15 left.
    if (total_ > 0 && frames <= total_) {
        const double share = 100.0 * static_cast<double>(frames) / static_cast<double>(total_);
        const long left = fps > 0 ? static_cast<long>(static_cast<double>(total_ - frames) / fps) : 0;
        std::fprintf(stderr, "\rframe %llu of about %llu  %5.1f%%  %6.1f frames/s  %ld:%02ld left   ",
                     static_cast<unsigned long long>(frames), static_cast<unsigned long long>(total_), share, fps,
                     left / 60, left % 60);
    } else {
        std::fprintf(stderr, "\rframe %llu  %6.1f frames/s                         ",
                     static_cast<unsigned long long>(frames), fps);
    }
    drawn_ = true;
}

void Progress::end() {
    // A carriage return, then erase to end of line, leaves the line blank for whatever is printed
    // next.
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
}
