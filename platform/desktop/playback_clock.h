// Which sample frame the listener hears now, estimated from the sound
// device's requests for more. The device asks for a buffer whenever it has
// room for one, so right after a handover the newest buffer and the one
// being played stand between the last sample handed over and the speakers.
// A request can come late (the system was busy) but never early, so each
// handover gives a lower bound of the position: the clock runs on from the
// best bound it has seen and lets a new one pull it back only when it has
// run clearly ahead (a device slower than the system clock, or a gap).
#pragma once

#include <cstdint>

class PlaybackClock {
public:
    // `buffer_frames`: the device's buffer; `rate`: frames per second.
    PlaybackClock(uint64_t buffer_frames, int rate) : buffer_(buffer_frames), rate_(rate) {}

    // Starts again with nothing handed over.
    void reset();
    // The device took a buffer, at `seconds` on a steady clock; `handed` is
    // the number of frames handed over in all so far.
    void handed_over(uint64_t handed, double seconds);
    // Frames heard in all by `seconds`: never more than handed over.
    uint64_t heard(double seconds) const;

    static constexpr uint64_t buffers_queued = 2;

private:
    double extrapolate(double seconds) const;

    uint64_t buffer_;
    int rate_;
    uint64_t handed_ = 0;
    bool anchored_ = false;
    double anchor_frames_ = 0;  // signed: before the first frame is heard it is below 0
    double anchor_seconds_ = 0;
};
