// What the set-up screen chooses: the sound (where it goes, and how it is
// mixed, which the emulated PC takes) and where the show's picture goes.
#pragma once

#include <string>

#include "platform/sound_format.h"

enum class OutputDevice { system_default, named, none };
enum class DisplayChoice { window, terminal };

struct SetupChoice {
    OutputDevice device = OutputDevice::system_default;
    std::string device_name;                        // for OutputDevice::named
    MixSettings mix;                                // 44100 Hz, stereo, 16 bits, linear
    DisplayChoice display = DisplayChoice::window;  // a window when one can be opened
    std::string sound_server;                       // the server the set-up screen saw answer, if any
    bool gentle_flashes = false;                    // full flashes unless the viewer asks
};
