// The machine on a desktop: the emulated adapter shown in a window or, when
// no window can be opened or the user chose so, drawn in the terminal; the
// keyboard port fed by the window's keys (or the terminal's when there is no
// window), the console on standard input and output, and a frame wait that
// sleeps.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/desktop_kit.h"
#include "platform/desktop/scan_codes.h"
#include "platform/desktop/terminal.h"
#include "platform/desktop/terminal_display.h"
#include "platform/desktop/terminal_keys.h"
#include "platform/desktop/window.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace {

constexpr char without_picture[] =
    "running without a picture (Esc in this terminal ends the show); use demo-capture to make a video of the "
    "show.\n";
// The window system's connection broke during the show.
constexpr int exit_display_lost = 3;
constexpr int key_enter = 13;
constexpr int key_escape = 27;

std::atomic<uint8_t> keyboard_port{0};
std::string console_keys;  // read from the terminal, not yet taken

void set_keyboard_port(uint8_t scan_code) { keyboard_port.store(scan_code); }

// The picture or the palette changed: whichever display is open shows it.
void mark_changed() {
    window_mark_changed();
    terminal_display_mark_changed();
}

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Shows the picture in the window or the terminal, whichever is chosen and
// can be had, or else the other; says in one line when the window could not
// be had and what happens instead.
void open_display() {
    if (kit_display_choice() == DisplayChoice::terminal && terminal_display_open()) return;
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
// any more. Hand the terminal back and end with a status of its own.
void on_display_lost(const char* what) {
    kit_close_for_exit();
    terminal_display_close();
    terminal_restore();
    print(std::string(what) + ": the show ends.\n");
    std::_Exit(exit_display_lost);
}

bool no_frame_due() { return !kit_frame_due(); }

// Keys typed in the terminal while the show runs reach the keyboard port.
// A terminal only reports presses, so a key's code stays until the next key.
void take_terminal_keys() {
    if (vga.mode != video_mode_320x200 || !terminal_has_keyboard()) return;
    for (const TerminalKey& key : decode_terminal_keys(terminal_read(0)))
        if (const uint8_t make = make_code_for(key)) set_keyboard_port(make);
}

uint8_t timer_counter_byte() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint8_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

void machine_set_video_mode(int mode) {
    terminal_install_handlers();
    vga_set_mode(mode);
    if (mode == video_mode_320x200) {
        terminal_enter_raw();
        window_on_connection_lost(on_display_lost);
        open_display();
    } else {
        window_close();
        terminal_display_close();
    }
    mark_changed();
}

void machine_upload_frame(const uint8_t* pixels) {
    vga_upload_frame(pixels);
    mark_changed();
}

void machine_fill_display(uint8_t colour) {
    vga_fill(colour);
    mark_changed();
}

uint8_t machine_port_in(uint16_t port) {
    if (port == port_keyboard_data) {
        take_terminal_keys();
        // Closing the window or Ctrl+C: the show ends the way Esc ends it.
        if (quit_requested()) return scan_code_escape;
        return keyboard_port.load();
    }
    if (port == port_timer_counter) return timer_counter_byte();
    return 0xFF;
}

void machine_port_out(uint16_t port, uint8_t value) {
    if (vga_port_out(port, value) && port == port_dac_data) mark_changed();
}

void machine_wait_for_timer() {
    window_present_if_changed();
    terminal_display_present_if_changed();
    window_handle_events(set_keyboard_port);
    take_terminal_keys();
    // Twice the frame period: a timer that does not run still only sleeps.
    const auto timeout = 2 * kit_frame_period();
    // A frame the terminal has not taken whole goes on out until the next
    // tick, never longer: the rest waits for the following wait.
    terminal_display_write_while(no_frame_due, timeout);
    kit_wait_for_frame(timeout);
}

void console_write(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

bool console_key_waiting() { return !console_keys.empty() || terminal_input_waiting(); }

int console_read_key() {
    if (!terminal_has_keyboard()) return key_enter;
    terminal_enter_raw();
    while (console_keys.empty()) {
        if (quit_requested()) return key_escape;
        console_keys = terminal_read(100);
    }
    const int key = static_cast<unsigned char>(console_keys.front());
    console_keys.erase(0, 1);
    return key;
}

void machine_exit(int status) {
    std::fflush(stdout);
    kit_close_for_exit();
    window_close();
    terminal_display_close();
    SDL_Quit();
    terminal_restore();
    std::exit(status);
}
