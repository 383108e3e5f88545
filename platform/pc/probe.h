// A test's view into the emulated PC: every sound-kit call and adapter
// operation the program makes, by name, a way to make a kit call fail as a
// broken sound device would, and syncs to add to the music as it is mixed.
// Only the scripted test host installs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_format.h"

struct MachineProbe {
    // Called with "sound_init", "sound_set_music_sync on", "set_video_mode 19",
    // "upload_frame", "fill_display 0", "palette_upload" (the 768th DAC data
    // write after an index write), "console_read_key", "exit 0" and so on.
    void (*note)(const std::string& event) = nullptr;
    // Called at the start of each kit call with its noted name: the error
    // code the call fails with, or 0 to let it run.
    int (*fault)(const std::string& call) = nullptr;
    // Called with every port write.
    void (*port_out)(uint16_t port, uint8_t value) = nullptr;
    // Called as each piece of a play is mixed, with the stream sample it
    // begins at and its length: appends syncs, stamped with their stream
    // sample, as if the music held them.
    void (*mixed)(uint64_t first, size_t frames, std::vector<TimedSync>& syncs) = nullptr;
};

// Installs the probe (nullptr removes it).
void machine_set_probe(const MachineProbe* probe);
// Puts the adapter, the keyboard, the frame timer and the sound kit back to
// their state at power-on, for tests that run the program many times in one
// process.
void machine_reset();
