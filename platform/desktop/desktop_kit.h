// What the desktop machine needs from the desktop sound kit.
#pragma once

#include <chrono>

// Sleeps until the frame timer has ticked since the last return, or for
// `timeout` when it has not.
void kit_wait_for_frame(std::chrono::nanoseconds timeout);
// The frame period of the running timer (of a VGA when none runs).
std::chrono::nanoseconds kit_frame_period();
// Stops the sound and the timer threads if they still run; for exits that
// did not close the kit.
void kit_close_for_exit();
