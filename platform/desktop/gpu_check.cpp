// Asking the X server whether it renders directly.
#include "platform/desktop/gpu_check.h"

#include <SDL_syswm.h>

#include <initializer_list>

bool window_may_render_on_gpu(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(DEMO_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // Mesa's hardware drivers reach the GPU through DRI3 or DRI2; NVIDIA's
    // own driver through its NV-GLX extension.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, first_event = 0, first_error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &first_event, &first_error)) return true;
    }
    return false;
#else
    (void)window;
    return true;
#endif
}
