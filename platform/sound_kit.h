// The sound kit: module playback with looping, the display-frame timer and
// the music-sync callback, under role names. The emulated PC provides these
// (platform/pc/sound_kit.cpp), the same on every host.
#pragma once

#include <cstdint>

struct SoundModule;  // owned by the kit from load to free

using SoundTimerCallback = void (*)();
using SoundSyncCallback = void (*)(uint32_t parameter, uint32_t position, uint32_t row);

// Resets the kit's settings to their defaults.
void sound_startup();
// Interactive set-up screen. False when cancelled (last error 0) or failed.
bool sound_config();
// Code of the last error, 0 for none.
int sound_last_error();
// Plain message for an error code.
const char* sound_error_message(int code);
// Display refresh rate in milli-Hz, 0 when it cannot be measured.
int32_t sound_refresh_rate();
// Starts the sound system with the chosen settings.
bool sound_init();
// Loads a whole module file; nullptr on failure.
SoundModule* sound_load_module(const char* file_name);
// Starts the frame timer: pre_retrace is called once per display frame.
bool sound_set_timer_callbacks(int32_t rate_millihz, bool display_sync, SoundTimerCallback pre_retrace,
                               SoundTimerCallback immediate, SoundTimerCallback in_retrace);
// Starts playback; returns a non-zero handle, 0 on failure. A new play has no sync callback.
int32_t sound_play_module(SoundModule* module, bool loop);
// Installs (or, with nullptr, removes) the music-sync callback of a play.
bool sound_set_music_sync(int32_t play_handle, SoundSyncCallback callback);
bool sound_stop_module(int32_t play_handle);
bool sound_free_module(SoundModule* module);
bool sound_remove_timer_callbacks();
bool sound_close();
