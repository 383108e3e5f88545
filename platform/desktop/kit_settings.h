// The sound settings the set-up screen chooses and sound_init uses.
#pragma once

#include <string>

#include "platform/music/music_engine.h"

enum class OutputDevice { system_default, named, none };

struct KitSettings {
    OutputDevice device = OutputDevice::system_default;
    std::string device_name;  // for OutputDevice::named
    MixSettings mix;          // 44100 Hz, stereo, 16 bits, linear
};
