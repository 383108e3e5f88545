// A fixed-size queue that any number of threads put into and one thread
// takes from, without a lock, so that a thread on the sound's deadline
// never waits for the program's thread: the mixer hands the syncs it finds
// to the program's thread through it, and the sound server's threads their
// notes to the sync log's writer. (The bounded queue of sequence-numbered
// cells: each cell's number says whose turn it is.)
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename T, size_t Size>
class LockFreeQueue {
    static_assert(Size >= 2 && (Size & (Size - 1)) == 0, "the size is a power of two");

public:
    LockFreeQueue() {
        for (size_t i = 0; i < Size; ++i) cells_[i].turn.store(i, std::memory_order_relaxed);
    }
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    // From any thread; false (the note is dropped) when the queue is full.
    bool put(const T& value) {
        size_t at = put_at_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[at & (Size - 1)];
            const size_t turn = cell.turn.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(turn) - static_cast<std::ptrdiff_t>(at);
            if (lead == 0) {
                if (put_at_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.turn.store(at + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false;
            } else {
                at = put_at_.load(std::memory_order_relaxed);
            }
        }
    }

    // From the one taking thread; false when nothing waits.
    bool take(T& value) {
        Cell& cell = cells_[take_at_ & (Size - 1)];
        if (cell.turn.load(std::memory_order_acquire) != take_at_ + 1) return false;
        value = cell.value;
        cell.turn.store(take_at_ + Size, std::memory_order_release);
        ++take_at_;
        return true;
    }

    // From the one taking thread: drops everything waiting.
    void drop_all() {
        T value;
        while (take(value)) {
        }
    }

private:
    struct Cell {
        std::atomic<size_t> turn;
        T value;
    };
    std::array<Cell, Size> cells_;
    std::atomic<size_t> put_at_ = 0;
    size_t take_at_ = 0;
};
