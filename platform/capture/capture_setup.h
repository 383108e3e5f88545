// What demo-capture's main tells the capture host before the program
// starts, and how the run ends. The host runs the show on a virtual display
// clock: each frame wait ends one display frame and writes its sound and
// the picture the display shows, and the syncs heard in it are logged. The
// show's files are read from the options' directory.
#pragma once

#include <cstdint>

#include "platform/capture/capture_options.h"
#include "platform/capture/capture_outputs.h"

// Sets the run up before the program starts. `cycles` is the demo's cycle
// count (negative: for ever), used only to estimate progress.
void capture_setup(const CaptureOptions& options, CaptureOutputs* outputs, int32_t cycles);
// Finishes every output and ends the process with the status; a status of
// 0 becomes 3 when an output could not be completed. After any other status
// (the show failed) the outputs are removed and earlier files stay as they
// were.
[[noreturn]] void capture_end(int status);

constexpr int capture_status_bad_use = 2;
constexpr int capture_status_output_failed = 3;
