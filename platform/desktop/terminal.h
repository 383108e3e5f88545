// Standard input and output as a terminal: keys without echo for the whole
// run, the set-up screen's full-screen drawing, and the promise that the
// terminal is handed back as it was found, whichever way the program ends
// (normal exit, Ctrl+C, termination, a crash). Ctrl+C asks the show to end
// the way Esc does; a second Ctrl+C ends the program at once.
#pragma once

#include <string>

// Installs the exit and signal handlers; safe to call more than once.
void terminal_install_handlers();
// Standard input is a terminal (keys can be read from it).
bool terminal_has_keyboard();
// Standard input and output are both terminals (a screen can be drawn).
bool terminal_can_draw();
// Keys arrive one at a time and are not echoed. Ctrl+C stays a signal.
void terminal_enter_raw();
// Full-screen drawing on the terminal's alternate screen, cursor hidden
// (standard output must be a terminal). Ending it resets the colours and
// clears and leaves the alternate screen, as does every restore.
void terminal_begin_screen();
void terminal_end_screen();
// Puts the terminal back as it was found.
void terminal_restore();
// True once after the terminal changed size, or after the program came back
// from Ctrl+Z: what fills the screen must be drawn again.
bool terminal_take_redraw_request();
// Waits up to `timeout_ms` for input, then returns what is there (empty
// when nothing came). An ESC is given a moment for the rest of its sequence.
std::string terminal_read(int timeout_ms);
bool terminal_input_waiting();

// The terminal hung up (EIO where it was a terminal): ends the program the
// way SIGHUP does, the terminal's settings handed back.
[[noreturn]] void terminal_hung_up();

// Set by Ctrl+C and by closing the window: the show should end like Esc.
bool quit_requested();
void request_quit();
