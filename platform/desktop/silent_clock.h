// The clock of a device that plays nothing: the time played runs with the
// steady clock, but holds over a stall of the whole program (a stop signal,
// a debugger, a suspended machine), as a real device's position holds while
// nothing feeds it and as the display's frame clock gives up catching up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/host.h"

class SilentClock {
public:
    // A longer pause between two questions is a stall.
    static constexpr std::chrono::seconds stall{1};

    // Starts from nothing played, now.
    void start() {
        played_ = std::chrono::steady_clock::duration::zero();
        moved_ = std::chrono::steady_clock::now();
    }
    // Seconds played by now.
    double played() {
        const auto now = std::chrono::steady_clock::now();
        if (now - moved_ < stall) played_ += now - moved_;
        moved_ = now;
        return std::chrono::duration<double>(played_).count();
    }

private:
    std::chrono::steady_clock::duration played_{};
    std::chrono::steady_clock::time_point moved_ = std::chrono::steady_clock::now();
};

// Mixes the music that a device playing nothing has "played": from `mixed`
// up to `target` frames, in pieces through `scratch`, which nobody hears.
inline void mix_unheard(SoundMix mix, size_t frame_bytes, uint64_t target, uint64_t& mixed,
                        std::vector<uint8_t>& scratch) {
    constexpr size_t piece_frames = 2048;
    scratch.resize(piece_frames * frame_bytes);
    while (mixed < target) {
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(piece_frames, target - mixed));
        mix(scratch.data(), frames);
        mixed += frames;
    }
}
