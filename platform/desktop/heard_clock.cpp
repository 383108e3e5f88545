// The heard clock over a sound server's timing reports.
#include "platform/desktop/heard_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// A position that stands still this much longer than it did between moves
// lately (and at least this long) is a stalled device.
constexpr double least_stall_seconds = 0.015;
constexpr double stall_factor = 1.5;
constexpr size_t stills_kept = 32;
// The longest processing cycle a sound server uses (8192 frames at 48 kHz).
constexpr double longest_cycle_seconds = 0.2;
// A playing_for at least this large means the server did not say.
constexpr double unknown_playing_for = 1e8;

}  // namespace

void HeardClock::reset() {
    handed_ = 0;
    reported_ = false;
    running_ = false;
    draining_ = false;
    last_ = {};
    forget_history();
    stills_.clear();
    lost_base_ = 0;
    steps_.clear();
    given_ = 0;
}

void HeardClock::forget_history() { moves_.clear(); }

void HeardClock::handed_over(uint64_t handed) { handed_ = std::max(handed_, handed); }

void HeardClock::report(const ServerReport& report) {
    const bool moved = !reported_ || report.played > last_.played;
    bool broke_off = reported_ && report.playing_for < report.seconds - last_.seconds;
    // The server's count of time played grows in steps of its cycle; wall
    // time running ahead of it by clearly more than a step is time lost.
    const bool known = report.playing_for < unknown_playing_for && last_.playing_for < unknown_playing_for;
    if (reported_ && known && report.playing && last_.playing && !broke_off) {
        const double step = report.playing_for - last_.playing_for;
        if (step <= longest_cycle_seconds) {
            steps_.push_back(step);
            if (steps_.size() > stills_kept) steps_.pop_front();
        }
        double longest_step = 0;
        for (const double kept : steps_) longest_step = std::max(longest_step, kept);
        const double lost = report.seconds - report.playing_for;
        if (moves_.empty()) lost_base_ = lost;
        lost_base_ = std::min(lost_base_, lost);
        if (lost - lost_base_ > std::max(least_stall_seconds, stall_factor * longest_step)) broke_off = true;
    }
    if (broke_off || moves_.empty()) lost_base_ = report.seconds - report.playing_for;
    draining_ = false;
    if (report.suspended) {
        running_ = false;
        forget_history();
    } else if (!report.playing) {
        running_ = false;
        draining_ = true;
        forget_history();
    } else if (moved) {
        if (broke_off) forget_history();
        // Learn how long this server's position stands still between moves
        // while the device plays: stills a processing cycle could explain
        // count even when they were taken for a stall.
        const double still = report.seconds - last_move_seconds_;
        if (reported_ && last_.playing && !last_.suspended && !broke_off && still <= longest_cycle_seconds) {
            stills_.push_back(still);
            if (stills_.size() > stills_kept) stills_.pop_front();
        }
        moves_.push_back({report.seconds, report.played - rate_ * report.seconds});
        last_move_seconds_ = report.seconds;
        running_ = true;
    } else if (running_) {
        double usual = 0;
        for (const double still : stills_) usual = std::max(usual, still);
        if (broke_off || report.seconds - last_move_seconds_ > std::max(least_stall_seconds, stall_factor * usual)) {
            running_ = false;
            forget_history();
        }
    }
    while (!moves_.empty() && moves_.front().seconds < report.seconds - history_seconds) moves_.pop_front();
    last_ = report;
    reported_ = true;
}

uint64_t HeardClock::heard(double seconds) {
    if (!reported_) return given_;
    double frames = std::max(0.0, last_.played);
    if (draining_) {
        const double t = std::clamp(seconds, last_.seconds, last_.seconds + run_on_limit_);
        frames = std::max(frames, std::min(last_.taken, last_.played + (t - last_.seconds) * rate_));
    } else if (running_ && !moves_.empty()) {
        const double t = std::clamp(seconds, last_.seconds, last_.seconds + run_on_limit_);
        double best = moves_.front().offset;
        double worst = best;
        for (const Move& move : moves_) {
            best = std::max(best, move.offset);
            worst = std::min(worst, move.offset);
        }
        const double most_lag = best - worst;
        const double on_line = rate_ * t + best;
        // The position last moved at the newest move; reports since then
        // only repeat it.
        const Move& newest = moves_.back();
        const double from_latest = newest.offset + rate_ * t + most_lag;
        frames = std::max(frames, std::min(on_line, from_latest));
    }
    const uint64_t estimate = std::min(handed_, static_cast<uint64_t>(std::floor(frames)));
    given_ = std::max(given_, estimate);
    return given_;
}
