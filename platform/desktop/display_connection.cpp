// Noticing that the window system's connection or the window is gone.
#include "platform/desktop/display_connection.h"

#include <SDL_syswm.h>

namespace {

void (*lost_handler)(const char*) = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11) && defined(DEMO_HAVE_X11)
Window watched_window = 0;
XErrorHandler earlier_error_handler = nullptr;

// Xlib ends the process itself if this returns.
int on_io_error(Display*) {
    if (lost_handler != nullptr) lost_handler("The connection to the window's display was lost");
    return 0;
}

// A request about our window failing because the window is gone means
// another client destroyed it. Other errors go where they went before.
int on_error(Display* display, XErrorEvent* event) {
    const bool window_gone =
        (event->error_code == BadWindow || event->error_code == BadDrawable) && event->resourceid == watched_window;
    if (window_gone && lost_handler != nullptr) lost_handler("The window was destroyed from outside");
    return earlier_error_handler != nullptr ? earlier_error_handler(display, event) : 0;
}
#endif

}  // namespace

void watch_display_connection(SDL_Window* window, void (*on_lost)(const char* what)) {
    lost_handler = on_lost;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DEMO_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_window = info.info.x11.window;
    XSetIOErrorHandler(on_io_error);
    const XErrorHandler earlier = XSetErrorHandler(on_error);
    if (earlier != on_error) earlier_error_handler = earlier;
#else
    (void)window;
#endif
}
