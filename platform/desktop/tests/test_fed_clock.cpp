// The heard clock fed from a sound server's threads: news that comes while
// the main thread reads the clock is not waited for but taken in next.
#include <gtest/gtest.h>

#include <thread>

#include "platform/desktop/fed_clock.h"

namespace {

constexpr int rate = 48000;

ServerReport playing(double played, double seconds) { return ServerReport{played, seconds, true, seconds}; }

TEST(FedClock, NewsFromAThreadThatFindsTheClockInUseIsTakenInAtTheNextReading) {
    FedClock fed(rate, 0.5);
    HeardClock plain(rate, 0.5);
    fed.handed_over(96000);
    plain.handed_over(96000);
    fed.report(playing(0, 10.0));
    plain.report(playing(0, 10.0));
    EXPECT_EQ(fed.heard([] { return 10.1; }), plain.heard(10.1));

    // While the main thread holds the clock (inside its reading), a library
    // thread reports that the stream stopped: it does not wait.
    const ServerReport stopped{9600, 10.2, false, 0, 9600, true};  // suspended
    bool returned = false;
    const uint64_t during = fed.heard([&] {
        std::thread library([&] {
            fed.report(stopped);
            returned = true;
        });
        library.join();
        return 10.2;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(during, plain.heard(10.2));  // read without the report

    // The next reading holds where the stream stopped (without the report
    // the clock would still run on from the one at 10.0 s).
    plain.report(stopped);
    const uint64_t next = fed.heard([] { return 10.25; });
    EXPECT_EQ(next, plain.heard(10.25));
    EXPECT_LE(next, 9600u);
}

TEST(FedClock, HandedOverAndTheRunOnLimitGoThroughTheQueueToo) {
    FedClock fed(rate, 0.05);
    HeardClock plain(rate, 0.05);
    fed.report(playing(0, 1.0));
    plain.report(playing(0, 1.0));
    (void)fed.heard([&] {
        std::thread library([&] {
            fed.handed_over(4800);
            fed.set_run_on_limit(1.0);
        });
        library.join();
        return 1.0;
    });
    plain.handed_over(4800);
    plain.set_run_on_limit(1.0);
    // Half a second on: only the longer limit lets the clock run this far,
    // and the frames handed over cap it.
    const uint64_t heard = fed.heard([] { return 1.5; });
    EXPECT_EQ(heard, plain.heard(1.5));
    EXPECT_GT(heard, 0u);
}

TEST(FedClock, ARestartForgetsNewsOfTheStreamBefore) {
    FedClock fed(rate, 0.5);
    (void)fed.heard([&] {
        std::thread library([&] { fed.report(playing(40000, 2.0)); });
        library.join();
        return 2.0;
    });
    fed.restart(rate, 0.5);
    HeardClock plain(rate, 0.5);
    EXPECT_EQ(fed.heard([] { return 2.1; }), plain.heard(2.1));
}

}  // namespace
