// Whether a window's OpenGL could be drawn by a graphics processor, asked
// without loading OpenGL.
#pragma once

#include <SDL.h>

// False when the window is on an X server that offers no direct rendering
// (a virtual or remote server such as Xvfb or Xvnc): OpenGL there is Mesa's
// software rasteriser, tens of MiB of code and a pool of threads that would
// scale the picture no faster than copying it by hand. True otherwise,
// including when it cannot tell.
bool window_may_render_on_gpu(SDL_Window* window);
