// The host interface: everything a platform (desktop, capture, the scripted
// test host, the bench's null host) implements. The emulated PC in
// platform/pc turns the program's ports, display memory and sound-kit calls
// into these few calls; nothing else reaches a host. Each comment says who
// calls it and what it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/music/music_engine.h"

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

// --- Sound ---

enum class HostSetup { accepted, cancelled, failed };
// sound_config: the set-up, starting from the kit's defaults in `mix`, which
// hold the choice when it is accepted.
HostSetup host_sound_setup(MixSettings& mix);
// sound_init: opens the music output; false with a reason when the chosen
// output cannot play (a host may fall back to silence and return true).
bool host_audio_open(const MixSettings& mix, std::string& reason);
// sound_play_module and every stop: plays `player` from its first sample,
// or nothing with nullptr. Once it returns the host no longer touches the
// player it played before.
void host_audio_play(MusicPlayer* player);
// After each frame wait: moves the syncs whose samples are heard by now (a
// real host) or belong to the frames passed (a virtual clock) into `due`,
// in order.
void host_audio_take_heard_syncs(std::vector<TimedSync>& due);
// sound_close and exit: closes the music output.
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
