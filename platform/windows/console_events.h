// What the console's control handler (terminal_windows.cpp) has been told
// beyond Ctrl+C, which reaches the show through quit_requested().
#pragma once

// Windows is closing the console (its close button, logging off, shutting
// down): nobody is left to press a key, and the process is ended for good
// a few seconds later.
bool console_closing();
