// On Windows the window system is always there: SDL's own Windows driver,
// unless SDL_VIDEODRIVER names another (dummy, offscreen).
#include <SDL.h>

#include <cstdlib>

#include "platform/desktop/window_system.h"

bool window_system_available() { return true; }

std::string window_system_choose() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen ? std::string("SDL_VIDEODRIVER ") + chosen : std::string("the Windows desktop");
}
