// The music's way to the host's sound device, owned by the emulated PC: the
// player, the mixing of the stream (on the device's thread or in the host's
// frame wait), each sync stamped with its stream sample, and the syncs
// handed on once the host says their sample is heard.
#pragma once

#include <string>
#include <vector>

#include "platform/music/music_engine.h"

// sound_init: opens the host's device in the set-up's format.
bool stream_open(const SoundFormat& format, std::string& reason);
// Plays `player` from the next sample mixed (nullptr: silence from there)
// and drops the syncs not heard yet. Returns the player that played before,
// which the mixer no longer touches.
MusicPlayer* stream_play(MusicPlayer* player);
// After each frame wait: appends the syncs whose sample the device has
// played by now to `due`, in the order they were mixed.
void stream_take_heard(std::vector<TimedSync>& due);
// sound_close and exit: closes the device; nothing is mixed after.
void stream_close();
