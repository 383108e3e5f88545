// The window that shows the emulated 320x200 display: the adapter's memory in
// its current DAC colours, in the 4:3 shape of a VGA monitor, letterboxed
// and sharp. Runs on the main thread only.
#pragma once

#include <cstdint>

// Opens the window; false (and nothing opened) when there is no window
// system to open it on, or when it cannot be opened there.
bool window_open();
// Why the last window_open failed on a window system there was ("" when
// there was none to try).
const char* window_open_failure();
// Called with a sentence saying what happened, and must not return, when
// the window system's connection is lost or another client destroys the
// window while it is open.
void window_on_connection_lost(void (*handler)(const char* what));
void window_close();
bool window_is_open();
// The way the open window reaches the screen: "renderer" (an SDL renderer,
// presenting in step with the monitor) or "surface" (scaled by hand into
// the window's own pixels); "" with no window. DEMO_WINDOW_PATH=renderer
// or =surface in the environment chooses it whatever the machine has (the
// renderer path then runs on OpenGL in software too, as in tests on a
// virtual X server); otherwise the renderer is used only on a graphics
// processor.
const char* window_path();
// The picture or the palette changed: the next present shows it.
void window_mark_changed();
// Shows the adapter's current state if it changed since the last present.
void window_present_if_changed();
// Handles the window's events: keys go to `on_scan_code` as PC scan codes
// (make on press, break on release); closing the window asks the show to
// end; Alt+Enter and F11 toggle full screen.
void window_handle_events(void (*on_scan_code)(uint8_t));
