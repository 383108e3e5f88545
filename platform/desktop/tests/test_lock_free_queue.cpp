// The queue the sound's threads hand syncs and notes through without a lock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/lock_free_queue.h"

namespace {

TEST(LockFreeQueue, GivesBackInOrderAndRefusesWhenFull) {
    // With room for four, exactly four puts succeed before a fifth is refused, and a take from the
    // empty queue fails.
    LockFreeQueue<int, 4> queue;
    int value = 0;
    EXPECT_FALSE(queue.take(value));
    // Several rounds, so that the cells are reused past their first turn.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.put(10 * round + i)) << round << " " << i;
        EXPECT_FALSE(queue.put(99)) << round;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(queue.take(value)) << round << " " << i;
            EXPECT_EQ(value, 10 * round + i);
        }
        EXPECT_FALSE(queue.take(value)) << round;
    }
}

// Four putters push 80000 pairs through 64 cells, so they often find the queue full and retry. The
// single taker requires each thread's indices to arrive in the order 0, 1, 2, and so on, though
// threads may interleave.
TEST(LockFreeQueue, KeepsEachPuttingThreadsOrderAndLosesNothing) {
    constexpr int threads = 4;
    constexpr int each = 20000;
    LockFreeQueue<std::pair<int, int>, 64> queue;
    std::vector<std::thread> putters;
    for (int t = 0; t < threads; ++t)
        putters.emplace_back([&queue, t] {
            for (int i = 0; i < each; ++i)
                while (!queue.put({t, i})) std::this_thread::yield();
        });
    std::vector<int> next(threads, 0);
    int taken = 0;
    std::pair<int, int> value;
    // The loop ends only after all 80000 values are taken. By then every put has succeeded, so the
    // joins below cannot wait on a retrying putter.
    while (taken < threads * each) {
        if (!queue.take(value)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(value.second, next[static_cast<size_t>(value.first)]) << "thread " << value.first;
        ++next[static_cast<size_t>(value.first)];
        ++taken;
    }
    for (std::thread& putter : putters) putter.join();
    // An extra value left after the count is reached would mean something was put twice.
    EXPECT_FALSE(queue.take(value));
    for (int t = 0; t < threads; ++t) EXPECT_EQ(next[static_cast<size_t>(t)], each);
}

}  // namespace
