// Checks a sync log written by `demo` under DEMO_SYNC_LOG against the sound
// server's timing reports in it, and prints the offsets and the clock's
// record at every display frame: exits 0 when the sound went through the
// server, at least MIN_SYNCS syncs and MIN_FRAMES display frames could be
// checked, and no sync came early, late or not at all.
//   sync_log_check LOG [MIN_SYNCS [MIN_FRAMES]]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sync_log_check.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG [MIN_SYNCS [MIN_FRAMES]]\n", argv[0]);
        return 2;
    }
    std::ifstream log(argv[1]);
    if (!log) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const int min_syncs = argc > 2 ? std::atoi(argv[2]) : 1;
    const int min_frames = argc > 3 ? std::atoi(argv[3]) : 1;
    // One display frame of a VGA's 70.086 Hz. Times are logged to the
    // microsecond and positions to a tenth of a frame.
    constexpr double period = 800.0 * 449.0 / 25.175e6;
    constexpr double tolerance = 0.00005;
    const SyncLogCheck check = check_sync_log(log, period, tolerance);
    std::printf("path: %s\n", check.path.c_str());
    std::printf("syncs delivered %d, checked against the server %d\n", check.delivered, check.checked);
    if (!check.offsets.empty())
        std::printf("offset (delivery - played) ms: median %+.1f, p5 %+.1f, p95 %+.1f, min %+.1f, max %+.1f\n",
                    check.percentile(0.5) * 1000, check.percentile(0.05) * 1000, check.percentile(0.95) * 1000,
                    check.percentile(0) * 1000, check.percentile(1) * 1000);
    std::printf("early %d, late %d, lost %d\n", check.early, check.late, check.lost);
    std::printf(
        "display frames checked %d (not counted in the result): clock ahead of the server %d, "
        "a display frame behind it %d\n",
        check.ticks_checked, check.ticks_ahead, check.ticks_behind);
    std::printf("display frames more than half a period late %d, late just after them %d\n", check.machine_stalls,
                check.late_after_stalls);
    const size_t shown = std::getenv("SYNC_LOG_CHECK_ALL") ? check.problems.size() : 20;
    for (size_t i = 0; i < check.problems.size() && i < shown; ++i) std::printf("  %s\n", check.problems[i].c_str());
    // The syncs decide. The clock at every display frame is shown as well:
    // on a machine too busy to run the server on time a null sink stops and
    // starts, and the clock's run-on past a late report shows up there.
    bool ok = check.early == 0 && check.late == 0 && check.lost == 0;
    if (check.path.rfind("server", 0) != 0) {
        std::printf("the sound did not go through the sound server\n");
        ok = false;
    }
    if (check.checked < min_syncs) {
        std::printf("fewer than %d syncs checked\n", min_syncs);
        ok = false;
    }
    if (check.ticks_checked < min_frames) {
        std::printf("fewer than %d display frames checked\n", min_frames);
        ok = false;
    }
    return ok ? 0 : 1;
}
