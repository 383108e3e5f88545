// On Windows the picture is shown in a window only: the console is not
// offered as a display, so the set-up screen never asks, and without a
// window the show runs without a picture (Esc in the console ends it).
#include "platform/desktop/terminal_display.h"

bool terminal_display_possible() { return false; }

bool terminal_display_open() { return false; }

void terminal_display_close() {}

void terminal_display_mark_changed() {}

void terminal_display_present_if_changed() {}

void terminal_display_write_while(bool (*)(), std::chrono::nanoseconds) {}
