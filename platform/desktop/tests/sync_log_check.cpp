// Checking a sync log against the sound server's own reports.
#include "sync_log_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>

namespace {

// Reports this far either side of a moment tell how much they lag.
constexpr double nearby_seconds = 0.2;
// Lateness this soon after the machine stalled is counted apart.
constexpr double stall_recovery_seconds = 0.05;

// One "report" line. The parser keeps `played` from ever falling, sets `moved` when it grew, and
// gives each unbroken stretch of playing its own `run`. A line that ends after the playing flag
// leaves playing_for at 1e9, which never breaks a run.
struct Report {
    double seconds = 0;
    double played = 0;
    bool playing = false;
    double playing_for = 1e9;
    bool moved = false;
    int run = 0;  // reports in one run of unbroken playing share this
};

struct Tick {
    double seconds;
    double heard;
};

struct Delivery {
    double seconds;
    double previous_tick;  // the display frame before, or -inf
    uint64_t frame;
};

struct Bounds {
    double least = NAN;  // NAN: outside the reports
    double most = NAN;
};

// Answers, from the reports in the order read, how far the server can have played at a moment and
// when it reached a frame. The binary search in first_after needs the reports' seconds never to
// fall.
class ServerPosition {
public:
    ServerPosition(std::vector<Report> reports, int rate) : reports_(std::move(reports)), rate_(rate) {}

    bool empty() const { return reports_.empty(); }
    double last_report() const { return reports_.back().seconds; }

    // Where the server can have been at `seconds`.
    Bounds at(double seconds) const {
        const size_t after = first_after(seconds);
        // Before the first report, at or after the last one, or at -inf, no pair of reports
        // surrounds the moment, so both bounds stay NAN.
        if (after == 0 || after == reports_.size()) return {};
        const Report& a = reports_[after - 1];
        const Report& b = reports_[after];
        // The position has been known since the first report that gave it.
        size_t first = after - 1;
        while (first > 0 && reports_[first - 1].played == a.played) --first;
        // The upper bound grows at the rate from the earliest report with a's position, not from a
        // itself.
        const Report& since = reports_[first];
        // And the next report that moved on gives at most where it was
        // then: a later report that repeats the position says no more.
        size_t next = after;
        while (next + 1 < reports_.size() && reports_[next].played == a.played) ++next;
        const double lag = most_lag(after - 1);
        // Example at 44100 Hz: a at 1.000 s with 44100, first reported there; b at 1.010 s with
        // 44541, which moved; seconds is 1.005. Least is max(44100, 44541 - 220.5) = 44320.5. Most
        // is min(44541, 44100 + 220.5) = 44320.5, plus the lag.
        return {std::max(a.played, b.played - (b.seconds - seconds) * rate_),
                std::min(reports_[next].played, since.played + (seconds - since.seconds) * rate_) + lag};
    }

    // When the line through the least lagging report near the first one
    // that shows `frame` played reached it; NAN when none shows it.
    double reached(double frame) const {
        for (size_t i = 0; i < reports_.size(); ++i) {
            if (reports_[i].played < frame) continue;
            const double best = best_offset(i);
            // The line played = best + rate * t reaches the frame at (frame - best) / rate, never
            // later than the report itself. Example: best -100 and frame 44000 at 44100 Hz give
            // 1.0 s.
            return std::min(reports_[i].seconds, (frame - best) / rate_);
        }
        return NAN;
    }

private:
    size_t first_after(double seconds) const {
        return static_cast<size_t>(std::upper_bound(reports_.begin(), reports_.end(), seconds,
                                                    [](double t, const Report& report) { return t < report.seconds; }) -
                                   reports_.begin());
    }

    // Reports on one steady line share this value; a report that lags shows a smaller one.
    double offset(const Report& report) const { return report.played - rate_ * report.seconds; }

    template <typename Visit>
    void nearby_moves(size_t i, Visit visit) const {
        const Report& centre = reports_[i];
        for (size_t j = first_after(centre.seconds - nearby_seconds); j < reports_.size(); ++j) {
            const Report& report = reports_[j];
            if (report.seconds > centre.seconds + nearby_seconds) break;
            if (report.run == centre.run && report.moved && report.playing) visit(report);
        }
    }

    // How much the moving reports near report i lag behind the least
    // lagging of them, in frames.
    double most_lag(size_t i) const {
        double best = -INFINITY;
        double worst = INFINITY;
        nearby_moves(i, [&](const Report& report) {
            best = std::max(best, offset(report));
            worst = std::min(worst, offset(report));
        });
        return best > worst ? best - worst : 0.0;
    }

    double best_offset(size_t i) const {
        double best = offset(reports_[i]);
        nearby_moves(i, [&](const Report& report) { best = std::max(best, offset(report)); });
        return best;
    }

    std::vector<Report> reports_;
    int rate_;
};

}  // namespace

// Nearest rank in a sorted copy. With 21 offsets, 0.95 gives rank lround(19.0) = 19, the 20th
// smallest. The min holds fractions above 1 to the last offset.
double SyncLogCheck::percentile(double fraction) const {
    if (offsets.empty()) return NAN;
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<size_t>(std::lround(fraction * static_cast<double>(sorted.size() - 1)));
    return sorted[std::min(rank, sorted.size() - 1)];
}

// Sorts each line by its first word into reports, ticks, syncs and queued frames. It then judges
// each sync, each display frame after the first, and each frame queued but never delivered against
// the server's reported position.
SyncLogCheck check_sync_log(std::istream& log, double period, double tolerance) {
    SyncLogCheck result;
    std::vector<Report> reports;
    std::vector<Delivery> deliveries;
    std::vector<Tick> ticks;
    std::multiset<uint64_t> queued;
    // The last "rate" line applies to the whole log, since the rate is used only after all reading
    // is done.
    int rate = 44100;
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "rate") {
            words >> rate;
        } else if (kind == "path") {
            std::getline(words >> std::ws, result.path);
        } else if (kind == "report") {
            Report report;
            int playing = 0;
            if (!(words >> report.seconds >> report.played >> playing)) continue;
            report.playing = playing != 0;
            words >> report.playing_for;
            if (!reports.empty()) {
                const Report& previous = reports.back();
                // Positions only move on: keep the best seen so far.
                report.moved = report.played > previous.played;
                report.played = std::max(report.played, previous.played);
                // A new run starts after a report that was not playing, or when the server has
                // played for less than the time since that report. Example: reports 10 ms apart
                // with playing_for 0.004 break the run.
                const bool broke_off = !previous.playing || report.playing_for < report.seconds - previous.seconds;
                report.run = previous.run + (broke_off ? 1 : 0);
            }
            reports.push_back(report);
        } else if (kind == "queued") {
            uint64_t frame = 0;
            if (words >> frame) queued.insert(frame);
        } else if (kind == "tick") {
            Tick tick{};
            if (words >> tick.seconds >> tick.heard) ticks.push_back(tick);
        } else if (kind == "sync") {
            Delivery delivery{};
            if (words >> delivery.seconds >> delivery.frame) {
                // The display frame before the one this sync came at. With fewer than two ticks it
                // is -inf, which gives NAN bounds and so no late check.
                delivery.previous_tick = ticks.size() >= 2 ? ticks[ticks.size() - 2].seconds : -INFINITY;
                deliveries.push_back(delivery);
                // Each delivery clears one queued copy; whatever stays queued is checked as lost.
                if (const auto found = queued.find(delivery.frame); found != queued.end()) queued.erase(found);
            }
        }
    }
    const ServerPosition server(std::move(reports), rate);
    // Example: 0.00005 s at 44100 Hz is 2.205 frames.
    const double slack = tolerance * rate;

    std::vector<double> stall_ends;
    for (size_t k = 1; k < ticks.size(); ++k)
        if (ticks[k].seconds - ticks[k - 1].seconds > 1.5 * period) stall_ends.push_back(ticks[k].seconds);
    result.machine_stalls = static_cast<int>(stall_ends.size());
    auto just_after_stall = [&](double seconds) {
        return std::any_of(stall_ends.begin(), stall_ends.end(), [&](double end) {
            return end <= seconds + tolerance && seconds - end < stall_recovery_seconds;
        });
    };
    // True when the lateness counts; just after a stall it only adds to late_after_stalls.
    auto count_late = [&](double seconds, const std::string& what) {
        if (just_after_stall(seconds)) {
            ++result.late_after_stalls;
            return false;
        }
        result.problems.push_back(what);
        return true;
    };

    result.delivered = static_cast<int>(deliveries.size());
    for (const Delivery& delivery : deliveries) {
        const auto frame = static_cast<double>(delivery.frame);
        std::ostringstream what;
        what << "sync for frame " << delivery.frame << " at " << delivery.seconds << " s: ";
        const double played = server.reached(frame);
        if (!std::isnan(played)) {
            ++result.checked;
            result.offsets.push_back(delivery.seconds - played);
        }
        const Bounds now = server.at(delivery.seconds);
        const Bounds before = server.at(delivery.previous_tick);
        if (!std::isnan(now.most) && now.most + slack < frame) {
            ++result.early;
            what << "early, the server can have played only " << now.most;
            result.problems.push_back(what.str());
        } else if (std::isnan(now.most) && std::isnan(played) && !server.empty() &&
                   server.last_report() > delivery.seconds) {
            ++result.early;
            result.problems.push_back(what.str() + "early, the server never played it");
        } else if (!std::isnan(before.least) && before.least - slack > frame) {
            what << "late, the server had played " << before.least << " by the display frame before";
            if (count_late(delivery.seconds, what.str())) ++result.late;
        }
    }

    for (size_t k = 1; k < ticks.size(); ++k) {
        const Bounds now = server.at(ticks[k].seconds);
        const Bounds before = server.at(ticks[k - 1].seconds);
        if (std::isnan(now.most) || std::isnan(before.least)) continue;
        ++result.ticks_checked;
        std::ostringstream what;
        what << "display frame at " << ticks[k].seconds << " s: the clock said " << ticks[k].heard << ", ";
        if (ticks[k].heard > std::max(now.most, 0.0) + slack) {
            ++result.ticks_ahead;
            what << (ticks[k].heard - now.most) * 1000 / rate << " ms more than the server can have played";
            result.problems.push_back(what.str());
        } else if (ticks[k].heard < before.least - slack) {
            what << (before.least - ticks[k].heard) * 1000 / rate
                 << " ms less than the server had played by the display frame before";
            if (count_late(ticks[k].seconds, what.str())) ++result.ticks_behind;
        }
    }

    if (ticks.size() >= 2) {
        // One bound, at the last display frame but one, serves every queued frame.
        const Bounds before = server.at(ticks[ticks.size() - 2].seconds);
        for (const uint64_t frame : queued)
            if (!std::isnan(before.least) && before.least - slack > static_cast<double>(frame)) {
                ++result.lost;
                result.problems.push_back("sync for frame " + std::to_string(frame) + " was played and never came");
            }
    }
    return result;
}
