// The sync log check against small logs that show each fault.
#include <gtest/gtest.h>

#include <sstream>

#include "sync_log_check.h"

namespace {

// The server plays 1000 frames a second from 0 s, reporting every 10 ms;
// display frames come every 14 ms. A sync for frame 500 (played at 0.500 s,
// between display frames 35 and 36) is queued and comes at display frame
// `delivered_at` (0: never).
std::string server_log(int delivered_at) {
    std::ostringstream log;
    log << "rate 1000\npath server PulseAudio 16.1\nqueued 500\n";
    for (int i = 0; i <= 100; ++i) log << "report " << i * 0.01 << " " << i * 10 << " 1\n";
    for (int tick = 1; tick * 0.014 < 1.0; ++tick) {
        log << "tick " << tick * 0.014 << " 0\n";
        if (tick == delivered_at) log << "sync " << tick * 0.014 << " 500\n";
    }
    return log.str();
}

TEST(SyncLogCheck, FindsEarlyLateAndLostSyncsAgainstTheServersPosition) {
    struct Case {
        const char* what;
        int delivered_at;
        int early, late, lost;
    };
    const Case cases[] = {
        {"at the first display frame after it is played", 36, 0, 0, 0},
        {"one display frame before it is played", 35, 1, 0, 0},
        {"a display frame too late", 37, 0, 1, 0},
        {"never", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream log(server_log(c.delivered_at));
        const SyncLogCheck check = check_sync_log(log, 0.014, 0.0002);
        EXPECT_EQ(check.path, "server PulseAudio 16.1");
        EXPECT_EQ(check.early, c.early);
        EXPECT_EQ(check.late, c.late);
        EXPECT_EQ(check.lost, c.lost);
        if (c.early + c.late == 0 && c.lost == 0) {
            ASSERT_EQ(check.offsets.size(), 1u);
            EXPECT_NEAR(check.offsets[0], 0.004, 1e-9);
        }
    }
}

TEST(SyncLogCheck, ASyncBeyondEveryReportIsEarlyOnlyWhenALaterReportShowsItUnplayed) {
    std::istringstream stalled(
        "path server x\nqueued 900\nreport 0 0 1\nreport 0.5 500 1\ntick 0.6 900\nsync 0.6 900\nreport 0.7 500 0\n");
    EXPECT_EQ(check_sync_log(stalled, 0.014, 0.0002).early, 1);
    std::istringstream log_ends(
        "path server x\nqueued 900\nreport 0 0 1\nreport 0.5 500 1\ntick 0.6 900\nsync 0.6 900\n");
    const SyncLogCheck ended = check_sync_log(log_ends, 0.014, 0.0002);
    EXPECT_EQ(ended.early, 0);
    EXPECT_EQ(ended.checked, 0);
}

}  // namespace
