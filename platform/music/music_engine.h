// The music engine under the emulated PC's sound kit: loading an XM module,
// reading its sync commands (effect W) out of the pattern data, and
// rendering it tick by tick with each sync placed at the player's sample
// where its row's tick begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_format.h"

// Error codes of the sound kit; 0 is no error.
enum SoundError : int {
    sound_ok = 0,
    sound_error_module_open = 1,      // the module file cannot be opened or read
    sound_error_not_xm = 2,           // the file is not an XM module
    sound_error_module_damaged = 3,   // an XM module whose data is cut short or inconsistent
    sound_error_player = 4,           // the module player refused the module
    sound_error_no_device = 5,        // no usable sound output device
    sound_error_not_initialised = 6,  // an operation before sound_init or after sound_close
    sound_error_bad_handle = 7,       // an unknown module or play handle
    sound_error_timer = 8,            // the frame timer cannot be started
    sound_error_config = 9,           // the set-up screen failed
    sound_error_module_too_big = 10,  // the module file is far larger than any real XM module
    sound_error_no_memory = 11,       // an allocation failed
};
const char* sound_error_text(int code);

// One W command found in the pattern data.
struct SyncCommand {
    uint16_t pattern;
    uint16_t row;
    uint16_t channel;
    uint8_t value;
};

// Finds every W command in an XM file's pattern data, in pattern, row,
// channel order, and clears them (effect type and parameter) in the bytes so
// the player does not hear them. Bounds-checked: reads nothing outside the
// bytes. Returns sound_ok, sound_error_not_xm or sound_error_module_damaged; on an
// error the bytes are left as they were and no command is returned.
int xm_take_sync_commands(std::vector<uint8_t>& bytes, std::vector<SyncCommand>& commands);

struct MusicModule;
// Loads a module from the bytes of its file (the kit reads it through the
// host); nullptr with error set on failure.
MusicModule* music_load_bytes(std::vector<uint8_t> bytes, int& error);
// Real XM modules are at most a few MiB; a file far larger is refused.
constexpr uint64_t music_max_module_bytes = uint64_t{64} << 20;
// The bytes begin with the XM signature.
bool music_has_xm_signature(const std::vector<uint8_t>& bytes);
void music_free(MusicModule* module);
const std::vector<SyncCommand>& music_sync_commands(const MusicModule* module);

struct MusicPlayer;
// Starts playing from the beginning; with loop, restarts at the module's
// restart position for ever.
MusicPlayer* music_start(MusicModule* module, const MixSettings& settings, bool loop, int& error);
// Renders exactly `frames` sample frames in the settings' format and appends the syncs whose tick begins
// within them, in delivery order. Without loop, silence follows the end.
void music_render(MusicPlayer* player, void* out, size_t frames, std::vector<TimedSync>& syncs);
uint64_t music_frames_rendered(const MusicPlayer* player);
// Length of one pass through the song in milliseconds, as the player
// estimates it (0 when unknown).
int music_song_length_ms(const MusicPlayer* player);
// The module a player plays.
const MusicModule* music_player_module(const MusicPlayer* player);
void music_stop(MusicPlayer* player);
