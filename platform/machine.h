// The machine operations the program uses: video mode, display memory,
// I/O ports, the console, the frame wait and process exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int video_mode_text = 0x03;
constexpr int video_mode_320x200 = 0x13;

constexpr uint16_t port_keyboard_data = 0x60;
constexpr uint16_t port_timer_counter = 0x40;
constexpr uint16_t port_dac_write_index = 0x3C8;
constexpr uint16_t port_dac_data = 0x3C9;

// Mode 13h: 320x200 pixels, one byte each.
constexpr int display_width = 320;
constexpr int display_height = 200;
constexpr int display_bytes = display_width * display_height;

// The display's refresh: a 25.175 MHz dot clock over frames of 800 dots by
// 449 lines, 70.086 Hz.
constexpr uint64_t vga_dot_clock_hz = 25'175'000;
constexpr uint64_t vga_dots_per_frame = 800 * 449;
constexpr int32_t vga_refresh_millihz = static_cast<int32_t>(vga_dot_clock_hz * 1000 / vga_dots_per_frame);

// The keyboard's scan code for Esc pressed (set 1, as port 60h shows it).
constexpr uint8_t scan_code_escape = 0x01;

// Video BIOS mode switch: 0x13 (320x200, 256 colours) or 3 (text). Setting a
// mode clears display memory.
void machine_set_video_mode(int mode);
// Copies a whole frame of display_bytes into display memory.
void machine_upload_frame(const uint8_t* pixels);
// Fills display memory with one colour.
void machine_fill_display(uint8_t colour);
// Byte-wide port input and output.
uint8_t machine_port_in(uint16_t port);
void machine_port_out(uint16_t port, uint8_t value);
// The viewer's choice at the set-up: gentler flashes, where every move of
// the palette toward a brighter colour is shown at a small share of its size.
bool machine_gentle_flashes();

// Blocks until the frame timer has had a chance to run: the next display
// frame in real time, or one step of a virtual clock.
void machine_wait_for_timer();
// DOS file read: the whole named file of the show; false when it cannot be
// opened or read.
bool machine_read_file(const char* name, std::vector<uint8_t>& bytes);
// Console: write text as is; test for and read a key without echo.
void console_write(const char* text, size_t length);
bool console_key_waiting();
int console_read_key();
// Ends the process with a status.
[[noreturn]] void machine_exit(int status);
