// The window system on Linux: the X server or Wayland compositor that the
// environment names, or the video driver chosen for SDL.
#include "platform/desktop/window_system.h"

#include <SDL.h>

#include <cstdlib>

bool window_system_available() {
    // A chosen video driver (dummy, offscreen, x11...) is SDL's to try;
    // otherwise SDL could fall back to taking over the console's framebuffer.
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

std::string window_system_choose() {
    // Only the window systems the environment names. Left to itself, SDL
    // goes on to drive the console's graphics directly (loading tens of MiB
    // of graphics libraries) and may show nothing. SDL_VIDEODRIVER, when
    // set, still chooses.
    const char* x_display = std::getenv("DISPLAY");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    std::string drivers = x_display ? "x11" : "";
    if (wayland_display) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return std::getenv("SDL_VIDEODRIVER") ? std::string("SDL_VIDEODRIVER ") + std::getenv("SDL_VIDEODRIVER")
           : x_display                    ? std::string("display ") + x_display
                                          : std::string("Wayland display ") + wayland_display;
}
