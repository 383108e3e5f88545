// Real-time priority for the thread that feeds the sound server. The server
// takes the stream on a deadline; a feeding thread at normal priority (or
// at the user's nice level) waits behind every busy program on the machine
// and lets the stream run dry. As desktop sound programs do, it asks for a
// low real-time priority: directly (SCHED_FIFO, allowed to root and within
// RLIMIT_RTPRIO), else through RTKit on the system bus; else it stays as
// it was, which still plays.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

// The real-time priority asked for: the lowest few, below the servers' own
// threads (PulseAudio 5, PipeWire 88), above every normal thread.
constexpr int feeder_realtime_priority = 3;

// Tries to run thread `tid` of this process at real-time `priority`; says
// what it got: "SCHED_FIFO 3", "SCHED_RR 3 through RTKit", or "normal
// priority (...why...)".
std::string make_thread_realtime(pid_t tid, int priority);

// The thread a server's library calls back on, noted from the callback
// itself (cheaply, with no lock) and made real-time from another thread, so
// that the callback never waits for the system's answer.
class FeederThread {
public:
    // On the feeding thread, at each callback.
    void note_running();
    // On any other thread: once the feeding thread is known, makes it
    // real-time, once. True the call it did so; `how` says what it got.
    bool promote(std::string& how);
    void forget() { tid_ = 0, promoted_ = 0; }

private:
    std::atomic<pid_t> tid_ = 0;
    pid_t promoted_ = 0;
};
