// The window that shows the emulated 320x200 display: the adapter's memory in
// its current DAC colours, in the 4:3 shape of a VGA monitor, letterboxed
// and sharp. Runs on the main thread only.
#pragma once

#include <cstdint>

// There is a window system to try (a display server, or a video driver
// chosen for SDL).
bool window_system_available();
// Opens the window; false (and nothing opened) when there is no window
// system to open it on.
bool window_open();
void window_close();
bool window_is_open();
// The picture or the palette changed: the next present shows it.
void window_mark_changed();
// Shows the adapter's current state if it changed since the last present.
void window_present_if_changed();
// Handles the window's events: keys go to `on_scan_code` as PC scan codes
// (make on press, break on release); closing the window asks the show to
// end; Alt+Enter and F11 toggle full screen.
void window_handle_events(void (*on_scan_code)(uint8_t));
