// Now on the steady clock, in seconds: the one time base of the desktop
// host's sound clocks, the sound outputs' timing reports and the sync log.
#pragma once

#include <chrono>

inline double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
