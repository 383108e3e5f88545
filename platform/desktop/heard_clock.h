// Which sample frame the listener hears now, from a sound server's timing
// reports. A report says how far the device had played by a moment of a
// steady clock, whether it was playing and for how long without a break.
// A report can lag but should not lead: PulseAudio's is current,
// PipeWire's was taken at the start of its last processing cycle. So the
// best line at the sample rate through the recent reports is the one
// through the least lagging of them, and the clock runs on that line: no
// further ahead of the latest report than the most any recent report lagged
// behind the line, and no longer than a short while after the latest
// report.
//
// It never says more than was handed over, never runs backwards, and holds
// still instead of running on while the device stalls: when the server says
// the device is suspended, or when its position has not moved for clearly
// longer than it usually takes between moves. A stream that has run dry (an
// underrun, or one still filling) is still played out of the device's own
// buffer: the clock runs on from the latest report but stops where the
// server's taking stopped. A device that broke off and started again
// between two reports, or played for clearly less time than passed, lost
// time, so the reports before that no longer count.
// When the device plays again the next report sets the clock to where it
// really is, so what follows is timed to what is heard.
//
// Frames count from the start of the stream. Pure arithmetic: no server
// library, no locking, no clock of its own.
#pragma once

#include <cstdint>
#include <deque>

struct ServerReport {
    double played;             // frames played out by `seconds` (read position less the device's latency)
    double seconds;            // when that was true, on the caller's steady clock
    bool playing;              // the stream flows; false once it has run dry (or before it starts)
    double playing_for = 1e9;  // seconds it has been flowing without a break (large: unknown)
    double taken = 1e18;       // frames the server has taken from the stream so far
    bool suspended = false;    // the device is not playing at all
};

class HeardClock {
public:
    // `rate`: frames per second. `run_on_limit`: how long after a report the
    // clock may run on without a newer one (a few report intervals).
    HeardClock(int rate, double run_on_limit) : rate_(rate), run_on_limit_(run_on_limit) {}

    void reset();
    // For a server whose reports come at a pace of its own choosing.
    void set_run_on_limit(double seconds) { run_on_limit_ = seconds; }
    // `handed` frames in all have been given to the server.
    void handed_over(uint64_t handed);
    void report(const ServerReport& report);
    // Frames heard in all by `seconds` (not before the latest report's time).
    uint64_t heard(double seconds);
    // The clock stands still: the device is suspended or has stalled (or
    // is playing out the last of what it took).
    bool holding() const { return !running_; }

    // Reports this far back are used for the line and the lag.
    static constexpr double history_seconds = 0.2;

private:
    struct Move {
        double seconds;
        double offset;  // played - rate * seconds: where the line through this report meets 0 s
    };
    void forget_history();

    int rate_;
    double run_on_limit_;
    uint64_t handed_ = 0;
    bool reported_ = false;
    bool running_ = false;
    bool draining_ = false;  // the stream has run dry; the device plays out what it took
    ServerReport last_{};
    double last_move_seconds_ = 0;  // when the position last moved on
    // How long the position stood still before each of the last moves while
    // playing: how often this server's position moves. Kept across stalls.
    std::deque<double> stills_;
    // Since the reports in moves_ began: wall time less the server's time
    // played, at its least; it grows when the device loses time.
    double lost_base_ = 0;
    std::deque<double> steps_;  // how much the server's time played grew between recent reports
    std::deque<Move> moves_;    // recent reports that moved on, oldest first
    uint64_t given_ = 0;        // the most ever returned by heard(): the clock never goes back
};
