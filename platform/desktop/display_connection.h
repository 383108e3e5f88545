// The window system's connection: when it is lost (the X server ended, or
// the window's client was killed from outside) or the window is destroyed
// by another client, the show is ended through a handler of ours instead of
// the window system library's own exit.
#pragma once

#include <SDL.h>

// Calls `on_lost` with a sentence saying what happened; it must not return.
// Does nothing for window systems it cannot watch.
void watch_display_connection(SDL_Window* window, void (*on_lost)(const char* what));
