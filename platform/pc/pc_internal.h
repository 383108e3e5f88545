// What the emulated PC's parts tell each other: the frame timer's rate and
// the per-frame work of the sound kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_format.h"

// The rate of the installed frame timer in milli-Hz, 0 when none is installed.
int32_t kit_timer_rate();
// After a frame wait in which `frames` display frames passed: delivers the
// heard syncs to the music-sync callback, then runs the timer callbacks once
// per frame.
void kit_frames_passed(uint32_t frames);
// Closes the kit if the program left it open, before the process exits.
void kit_close_for_exit();
void kit_reset();

// The probe's hooks; they do nothing without a probe.
void probe_note(const std::string& event);
int probe_fault(const std::string& call);
void probe_mixed(uint64_t first, size_t frames, std::vector<TimedSync>& syncs);
bool probe_installed();
