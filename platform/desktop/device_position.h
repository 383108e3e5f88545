// A timing report from a sound device that says how far it has played as a
// position in units of its own frequency, read together with the moment it
// was true on a 100-nanosecond performance counter (Windows' audio clock:
// the frequency is bytes per second on most devices, frames per second or
// 10 MHz on others). The position over the frequency is the time played
// whatever the unit, so the frames played at the stream's rate follow
// without knowing which; the counter's moment is moved onto the steady
// clock through a reading of both clocks taken one after the other.
// Pure arithmetic: no Windows header, no clock of its own.
#pragma once

#include <cstdint>

#include "platform/desktop/heard_clock.h"

// The device's position as the audio clock gives it.
struct DevicePosition {
    uint64_t position = 0;       // how far the device has played, in units of `frequency`
    uint64_t frequency = 1;      // units per second
    uint64_t counter_100ns = 0;  // when that was true, on the performance counter in 100 ns units
};

// The performance counter (in 100 ns units) and the steady clock (in
// seconds), read one right after the other.
struct ClockPair {
    uint64_t counter_100ns = 0;
    double steady_seconds = 0;
};

// Frames played at `rate` frames per second by `position` in units of
// `frequency` per second (exact for any position, without overflow).
double frames_played(uint64_t position, uint64_t frequency, int rate);

// The counter's moment `counter_100ns` on the steady clock.
double steady_seconds_of(uint64_t counter_100ns, const ClockPair& now);

// The report for a heard clock: frames played by the position's moment,
// `taken` frames taken by the device from what was handed over (handed
// less what still waits in its buffer), and `playing` false once the
// buffer has run dry.
ServerReport device_report(const DevicePosition& position, const ClockPair& now, int rate, uint64_t taken,
                           bool playing);
