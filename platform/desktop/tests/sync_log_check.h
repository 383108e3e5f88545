// Reads a sync log that `demo` writes when DEMO_SYNC_LOG is set and checks
// the timing against the sound server's own played position.
//
// A report never leads: it gives what had been played by the time it
// arrived, or (PipeWire) by the start of the server's processing cycle. So
// between two reports the server had played at least the earlier position,
// and at least the later one less the time until then at the sample rate
// (it cannot play faster); and at most the earlier position plus the time
// at the rate since it was first reported, or the next position that moved
// on from it, each plus the most the reports that moved nearby have been
// seen to lag behind one another.
//
// A sync is early when it came while its frame can not yet have been
// played, late when its frame had surely been played by the display frame
// before the one it came at, and lost when it was queued, surely played by
// the last display frame but one, and never came. The same is checked for
// the clock at every display frame, as if a sync were due at every frame.
// Lateness right after the machine did not run the program in time (a
// display frame more than half a period late) is counted apart.
//
// For the offsets, each sync's frame counts as played when the line at the
// sample rate through the least lagging nearby report reached it.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct SyncLogCheck {
    std::string path;  // the "path" line: "server PulseAudio 16.1", "sdl", ...
    int delivered = 0;
    int checked = 0;  // delivered syncs whose frame the reports show played
    int early = 0;
    int late = 0;
    int lost = 0;
    std::vector<double> offsets;        // delivery time less the time the frame was played, in seconds
    int ticks_checked = 0;              // display frames within the server's reports
    int ticks_ahead = 0;                // the clock said more than the server can have played
    int ticks_behind = 0;               // the clock said less than the server surely played by the display frame before
    int machine_stalls = 0;             // display frames more than half a period late
    int late_after_stalls = 0;          // syncs and display frames late just after such a gap
    std::vector<std::string> problems;  // one line for each early, late or lost sync or display frame

    // The given fraction (0..1) of the offsets, by rank.
    double percentile(double fraction) const;
};

// `period`: the display frame period in seconds. `tolerance` (seconds)
// covers the rounding of the log's times and positions.
SyncLogCheck check_sync_log(std::istream& log, double period, double tolerance);
