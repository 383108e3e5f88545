// The desktop host: the picture in a window or, when no window can be
// opened or the user chose so, in the terminal; the keys of either; the
// sound device (the sound server, SDL audio, or silence); the set-up screen
// and the console in the terminal; and a display clock the frame wait
// sleeps on.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/audio_output.h"
#include "platform/desktop/frame_timer.h"
#include "platform/desktop/scan_codes.h"
#include "platform/desktop/setup_choice.h"
#include "platform/desktop/setup_screen.h"
#include "platform/desktop/terminal.h"
#include "platform/desktop/terminal_display.h"
#include "platform/desktop/terminal_keys.h"
#include "platform/desktop/window.h"
#include "platform/disk_file.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

constexpr char without_picture[] =
    "running without a picture (Esc in this terminal ends the show); use demo-capture to make a video of the "
    "show.\n";
// The window system's connection broke during the show.
constexpr int exit_display_lost = 3;
constexpr int key_enter = 13;
constexpr int key_escape = 27;

SetupChoice choice;  // what the set-up screen chose: the device and the display
AudioOutput output;
FrameTimer timer;
int32_t timer_rate = 0;             // of the running display clock, 0 before it starts
bool picture_shown = false;         // in mode 13h, where the terminal's keys go to the show
std::vector<uint8_t> arrived_keys;  // scan codes not yet taken
std::string console_keys;           // read from the terminal
size_t console_keys_taken = 0;      // of them, taken already

void key_arrived(uint8_t scan_code) { arrived_keys.push_back(scan_code); }

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Shows the picture in the window or the terminal, whichever is chosen and
// can be had, or else the other; says in one line when the window could not
// be had and what happens instead.
void open_display() {
    if (choice.display == DisplayChoice::terminal && terminal_display_open()) return;
    if (window_open()) return;
    const std::string failure = window_open_failure();
    if (failure.empty()) {
        if (!terminal_display_open()) print(std::string("No window system: ") + without_picture);
        return;
    }
    const std::string cannot = "The window cannot be opened (" + failure + "): ";
    print(cannot + (terminal_display_open() ? "the show is drawn in the terminal.\n" : without_picture));
}

// The window or its display went away: no call may reach the window system
// any more. Stop the sound, hand the terminal back and end with a status of
// its own.
void on_display_lost(const char* what) {
    host_audio_close();
    terminal_display_close();
    terminal_restore();
    print(std::string(what) + ": the show ends.\n");
    std::_Exit(exit_display_lost);
}

bool no_frame_due() { return !timer.tick_waiting(); }

// Keys typed in the terminal while the show runs. A terminal only reports
// presses, so a key's code stays in the port until the next key.
void take_terminal_keys() {
    if (!terminal_has_keyboard()) return;
    for (const TerminalKey& key : decode_terminal_keys(terminal_read(0)))
        if (const uint8_t make = make_code_for(key)) key_arrived(make);
}

// The clock only counts; the emulated PC does each frame's work when the
// frame wait returns.
void tick() {}

}  // namespace

void host_show_mode(int mode) {
    terminal_install_handlers();
    picture_shown = mode == video_mode_320x200;
    if (picture_shown) {
        terminal_enter_raw();
        window_on_connection_lost(on_display_lost);
        open_display();
    } else {
        window_close();
        terminal_display_close();
    }
}

// Both displays read the adapter's state themselves when they draw.
void host_present(const uint8_t*, const uint8_t*) {
    window_mark_changed();
    terminal_display_mark_changed();
}

uint32_t host_wait_frame(int32_t rate_millihz) {
    if (rate_millihz != 0 && rate_millihz != timer_rate) {
        timer.start(rate_millihz, tick);
        timer_rate = rate_millihz;
    }
    // What changed since the last frame, and whatever a display has to draw
    // again on its own (exposed, resized).
    window_present_if_changed();
    terminal_display_present_if_changed();
    window_handle_events(key_arrived);
    if (picture_shown) take_terminal_keys();
    // Twice the frame period: a clock that does not run still only sleeps.
    const auto timeout = 2 * frame_deadline(1, timer_rate != 0 ? timer_rate : vga_refresh_millihz);
    // A frame the terminal has not taken whole goes on out until the next
    // tick, never longer: the rest waits for the following wait.
    terminal_display_write_while(no_frame_due, timeout);
    const uint64_t ticks = timer.wait_for_tick(timeout);
    if (rate_millihz != 0) output.note_display_frames(ticks);
    return rate_millihz != 0 ? static_cast<uint32_t>(ticks) : 0;
}

int32_t host_refresh_millihz() { return vga_refresh_millihz; }

bool host_gentle_flashes() { return choice.gentle_flashes; }

void host_take_keys(std::vector<uint8_t>& scan_codes) {
    if (picture_shown) take_terminal_keys();
    scan_codes.insert(scan_codes.end(), arrived_keys.begin(), arrived_keys.end());
    arrived_keys.clear();
    // Closing the window or Ctrl+C: the show ends the way Esc ends it.
    if (quit_requested()) scan_codes.push_back(scan_code_escape);
}

uint8_t host_timer_byte() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint8_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

HostRead host_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& bytes) {
    return read_disk_file(name, max_bytes, bytes);
}

// The mixing choice goes back to the emulated PC; the device and display
// choices stay here.
HostSetup host_sound_setup(MixSettings& mix) {
    terminal_install_handlers();
    terminal_enter_raw();
    SetupChoice shown;
    shown.mix = mix;
    if (run_setup_screen(shown) != SetupOutcome::accepted) return HostSetup::cancelled;
    mix = shown.mix;
    choice = shown;
    return HostSetup::accepted;
}

bool host_audio_open(const SoundFormat& format, SoundMix mix, std::string& reason) {
    if (output.open(choice, format, mix, reason)) return true;
    // A device the user picked by name must work; the system's default may
    // be missing (no sound card, no sound server), and then the show goes
    // on without sound.
    if (choice.device == OutputDevice::named) {
        reason = "\"" + choice.device_name + "\": " + reason;
        return false;
    }
    std::printf("No usable sound device (%s): the show runs without sound.\n", reason.c_str());
    std::fflush(stdout);
    SetupChoice silent = choice;
    silent.device = OutputDevice::none;
    output.open(silent, format, mix, reason);
    return true;
}

bool host_audio_heard(uint64_t& sample) {
    sample = output.heard();
    return true;
}

uint64_t host_audio_music_changed(const MusicPlay* play) {
    if (play != nullptr && !play->has_syncs)
        print("The module has no sync commands: the show will not end by itself; Esc ends it.\n");
    return device_keeps_all;
}

void host_audio_note_sync(SyncStage stage, const TimedSync& sync) { output.note_sync(stage, sync); }

void host_audio_close() {
    timer.stop();
    timer_rate = 0;
    output.close();
}

void host_console_write(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

bool host_console_key_waiting() { return console_keys_taken < console_keys.size() || terminal_input_waiting(); }

int host_console_read_key() {
    if (!terminal_has_keyboard()) return key_enter;
    terminal_enter_raw();
    while (console_keys_taken == console_keys.size()) {
        if (quit_requested()) return key_escape;
        console_keys = terminal_read(100);
        console_keys_taken = 0;
    }
    return static_cast<unsigned char>(console_keys[console_keys_taken++]);
}

void host_exit(int status) {
    std::fflush(stdout);
    window_close();
    terminal_display_close();
    SDL_Quit();
    terminal_restore();
    std::exit(status);
}
