// What the desktop machine needs from the desktop sound kit.
#pragma once

#include <chrono>

#include "platform/desktop/kit_settings.h"

// Sleeps until the frame timer has ticked since the last return, or for
// `timeout` when it has not.
void kit_wait_for_frame(std::chrono::nanoseconds timeout);
// The frame timer ticked since kit_wait_for_frame last returned.
bool kit_frame_due();
// The frame period of the running timer (of a VGA when none runs).
std::chrono::nanoseconds kit_frame_period();
// Stops the sound and the timer threads if they still run; for exits that
// did not close the kit.
void kit_close_for_exit();
// Where the user chose to see the show.
DisplayChoice kit_display_choice();
