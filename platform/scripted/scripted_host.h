// The host the program's tests run on: a virtual frame clock that the test
// scripts, sync values and key presses at chosen frames, a small built-in
// music module, a virtual sound device that keeps one display frame mixed
// ahead, and, through the emulated PC's probe, the scripted syncs added to
// the music as it is mixed, injected sound-kit failures and a record of
// every call, frame upload, palette upload and console output. The sound
// kit's own rules (handles, order of calls, when a sync is heard) are those
// of every other host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Thrown by the host's exit so that a test regains control with the status.
struct ScriptedExit {
    int status;
};
// Thrown when the program would wait for a frame that can never come (no
// timer installed) or runs past the frame limit: a hang becomes a failure.
struct ScriptedHang {
    std::string why;
};

namespace scripted {

struct FrameUpload {
    uint32_t frame;  // frame_count of the virtual clock at the upload
    std::vector<uint8_t> pixels;
};

struct PaletteUpload {
    uint32_t frame;
    std::array<uint8_t, 768> colours;  // 6-bit DAC components as written
};

struct SyncEvent {
    uint32_t frame;  // delivered just before this frame's retrace callback
    uint32_t value;
};

struct KeyEvent {
    uint32_t frame;  // the key arrives at this frame
    uint8_t scan_code;
};

// Clears the script and every record, and puts the emulated PC back to its
// state at power-on.
void reset();

// --- Script ---
// Frames that pass during each wait; cycled through for successive waits.
void set_frames_per_wait(std::vector<int> pattern);
// A sync in the music, heard after the wait that counts `frame`: its sample
// is the first of display frame `frame` - 1. Syncs come only while a play
// runs, as the music's do.
void add_sync(uint32_t frame, uint32_t value);
void add_key(uint32_t frame, uint8_t scan_code);
// The byte port 0x40 gives.
void set_timer_byte(uint8_t value);
// Refresh rate reported by the kit, milli-Hz (0: cannot be measured).
void set_refresh_rate(int32_t millihz);
// Makes a sound-kit call fail with this error code, as a broken device
// would. `call` is the name calls() lists it by ("sound_set_music_sync off").
void fail(const std::string& call, int code);
// The set-up screen is cancelled by the user.
void cancel_setup();
// The viewer chose gentler flashes at the set-up.
void choose_gentle_flashes();
// Keys waiting in the console input (character codes).
void add_console_keys(const std::vector<int>& keys);
// The virtual clock stops the run with ScriptedHang past this frame.
void set_frame_limit(uint32_t frames);
// Whether frame uploads keep their pixels (counts are always kept).
void keep_frame_pixels(bool keep);
// Whether every port write is logged.
void log_port_writes(bool log);

// --- Records ---
// Every sound-kit and machine call in order by name, e.g. "sound_init",
// "set_video_mode 19", "palette_upload", "upload_frame", "fill_display 0",
// "console_read_key", "exit 0". Port writes are not listed here.
const std::vector<std::string>& calls();
const std::vector<FrameUpload>& frame_uploads();
size_t frame_upload_count();
const std::vector<PaletteUpload>& palette_uploads();
const std::vector<std::pair<uint16_t, uint8_t>>& port_writes();
const std::string& console_output();
// Virtual frames elapsed since the timer callbacks were installed.
uint32_t current_frame();
// Keys still waiting in the console input.
size_t console_keys_left();
// The names of the files read through the host, in order.
const std::vector<std::string>& files_read();

}  // namespace scripted
