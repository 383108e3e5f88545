// The host interface: everything a host (the desktop, demo-capture, the web
// page, the scripted test host, the null host) implements. The emulated PC in
// platform/pc turns the program's ports, display memory and sound-kit calls
// into these few calls; nothing else reaches a host. Each comment says who
// calls it and what it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_format.h"

// --- The display ---

// machine_set_video_mode, after display memory is cleared: 0x13 shows the
// picture from now on, 3 gives the screen back to the console.
void host_show_mode(int mode);
// The frame wait, before waiting, when the picture or the palette changed
// since the last call: 64000 colour indices and 768 6-bit DAC components.
void host_present(const uint8_t* pixels, const uint8_t* dac);
// The frame wait: blocks until the display clock running at rate_millihz
// ticks (a real host) or steps the virtual clock; returns the frames that
// passed, 0 when a real wait timed out. rate_millihz is 0 while no frame
// timer is installed.
uint32_t host_wait_frame(int32_t rate_millihz);
// sound_refresh_rate: the display's refresh in milli-Hz, 0 when it cannot be
// measured.
int32_t host_refresh_millihz();
// The palette fade, at every upload: true when the viewer chose gentler
// flashes (a line of the set-up screen, a capture option, the web page's
// check box); false shows the full flashes.
bool host_gentle_flashes();

// --- Input ---

// After each frame wait: appends the scan codes (presses and releases) that
// arrived since the last call, oldest first.
void host_take_keys(std::vector<uint8_t>& scan_codes);
// Port 40h: the timer counter's low byte, as free-running as the host has.
uint8_t host_timer_byte();

// --- Files ---

enum class HostRead { ok, cannot_open, too_big, no_memory };
// The program's and the kit's file reads: the named file of the show, whole
// when it holds at most max_bytes; else too_big, with no more than its
// first 64 KiB read (enough to tell what it is). cannot_open when it cannot
// be opened or read, or is no regular file.
HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes);

// --- Sound: the device ---
//
// The emulated PC owns the music: it mixes the stream, stamps each sync with
// the stream sample it falls on and hands it to the program once the host
// says that sample is heard. A host only opens a device in a format, moves
// the samples the emulated PC mixes, and says which sample is heard now.
// Stream samples count from the first sample mixed after host_audio_open.

enum class HostSetup { accepted, cancelled, failed };
// sound_config: the set-up, starting from the kit's defaults in `mix`, which
// hold the choice when it is accepted. The host keeps no copy: the format
// comes back to it in host_audio_open, the interpolation goes to the mixer.
HostSetup host_sound_setup(MixSettings& mix);

// The emulated PC's mixer: writes the stream's next `frames` sample frames,
// in the format the device was opened in, into `out`. A device that pulls
// calls it from its own thread; a host that pushes calls it from its frame
// wait (or from host_audio_heard). Never from two threads at once.
using SoundMix = void (*)(void* out, size_t frames);
// sound_init: opens the device in `format`, to play what `mix` gives; false
// with a reason when the chosen output cannot play (a host may fall back to
// silence, still asking for the samples, and return true).
bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string& reason);
// After each frame wait: sets `sample` to the stream sample at the listener
// now (every sample before it has been heard): a real device's estimate, or
// a virtual clock's exact count. False when the device cannot say (lost, or
// it has no clock); the emulated PC then holds the syncs back.
bool host_audio_heard(uint64_t& sample);

// What a play the emulated PC starts holds, for a host that warns or shows
// progress.
struct MusicPlay {
    bool has_syncs;  // the module holds sync commands (without them the show never ends)
    int length_ms;   // one pass through the song, 0 when unknown
};
// Returned by host_audio_music_changed when the device keeps every sample it
// was given.
constexpr uint64_t device_keeps_all = UINT64_MAX;
// sound_play_module (with the play) and every stop (nullptr): the stream
// carries the new music from the next sample mixed. Returns where that is:
// a host that still holds mixed samples nobody has heard may drop them and
// return the count it keeps, so the change is heard at once; any other
// returns device_keeps_all.
uint64_t host_audio_music_changed(const MusicPlay* play);

enum class SyncStage {
    mixed,  // stamped while mixing, on the thread that mixes
    heard,  // handed to the program after a frame wait, on the program's thread
};
// Each sync, with its stream sample, for a host that logs them.
void host_audio_note_sync(SyncStage stage, const TimedSync& sync);
// sound_close and exit: closes the device. The mixer is not called again.
void host_audio_close();

// --- The console ---

// console_write: text as it is, to the terminal or wherever the host keeps it.
void host_console_write(const char* text, size_t length);
// console_key_waiting and console_read_key: a key typed on the console,
// read without echo; read blocks until one comes.
bool host_console_key_waiting();
int host_console_read_key();

// machine_exit, after the kit is closed: ends the process with the status.
[[noreturn]] void host_exit(int status);
