// The SDL window: opening it, drawing the picture, its events and keys.
#include "platform/desktop/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/desktop/display_connection.h"
#include "platform/desktop/gpu_check.h"
#include "platform/desktop/scan_codes.h"
#include "platform/desktop/terminal.h"
#include "platform/desktop/window_scaler.h"
#include "platform/desktop/window_system.h"
#include "platform/vga.h"

namespace {

// 320x200 at 2 by 2.4: 4:3, and small enough that scaling it by hand each
// frame costs little.
constexpr int default_width = 640;
constexpr int default_height = 480;

// Two ways to the screen. With a graphics processor, an SDL renderer scales
// a texture and presents in step with the monitor's refresh (no tearing).
// Without one (OpenGL emulated in software, as on a virtual X server),
// scaling through it costs a large share of a core, so the picture is
// scaled here into the window's own surface, once per emulated frame.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool use_surface = false;
int surface_width = 0;
int surface_height = 0;
// The program wrote to the display memory or the DAC since the last present.
bool changed = false;
// The window needs drawing whatever the adapter holds (opened, exposed,
// resized, full screen toggled).
bool redraw = false;
// What the window shows, to skip presents that would show the same again.
uint8_t shown_memory[sizeof vga.memory];
uint8_t shown_dac[sizeof vga.dac];
std::string open_failure;
void (*connection_lost)(const char*) = nullptr;

}  // namespace

namespace {

// True when the renderer draws with the processor: SDL's own software
// renderer, or OpenGL provided by a software rasteriser.
bool renderer_is_software() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    if (name == nullptr) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, software)) return true;
    return false;
}

SDL_Window* create_window(Uint32 flags) {
    return SDL_CreateWindow("Vexalune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, default_width, default_height,
                            SDL_WINDOW_RESIZABLE | flags);
}

enum class WindowPath { automatic, renderer, surface };

WindowPath chosen_path() {
    const char* chosen = std::getenv("DEMO_WINDOW_PATH");
    if (chosen != nullptr && std::strcmp(chosen, "renderer") == 0) return WindowPath::renderer;
    if (chosen != nullptr && std::strcmp(chosen, "surface") == 0) return WindowPath::surface;
    return WindowPath::automatic;
}

bool create_renderer(bool even_in_software) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) return false;
    if (!even_in_software && renderer_is_software()) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, display_width,
                                display_height);
    if (texture == nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    // 320x200 shown as 320x240: pixels 1.2 times as tall as wide, 4:3.
    SDL_RenderSetLogicalSize(renderer, 320, 240);
    return true;
}

bool create() {
    window = create_window(0);
    if (window == nullptr) return false;
    const WindowPath path = chosen_path();
    const bool may_have_gpu =
        path == WindowPath::renderer || (path == WindowPath::automatic && window_may_render_on_gpu(window));
    if (!may_have_gpu || !create_renderer(path == WindowPath::renderer)) {
        if (may_have_gpu) {
            // The window may have been made for OpenGL: start again with a plain one.
            SDL_DestroyWindow(window);
            window = create_window(0);
            if (window == nullptr) return false;
        }
        // The window's own pixels, without a renderer behind them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
        use_surface = true;
        surface_width = surface_height = 0;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

// The adapter's DAC colours in a 32-bit pixel format.
void dac_colours(const SDL_PixelFormat* format, uint32_t (&colours)[256]) {
    uint8_t rgb[768];
    vga_palette_rgb(rgb);
    for (int i = 0; i < 256; ++i) {
        colours[i] = format ? SDL_MapRGB(format, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])
                            : 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    }
}

void present_with_renderer() {
    uint32_t colours[256];
    dac_colours(nullptr, colours);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        scale_picture(vga.memory, colours, static_cast<uint32_t*>(pixels), pitch / 4,
                      {0, 0, display_width, display_height});
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect shown{0, 0, 320, 240};
    SDL_RenderCopy(renderer, texture, nullptr, &shown);
    SDL_RenderPresent(renderer);
}

// Draws picture rows [first_row, end_row) into the window's surface and
// sends only those to the screen (all of it when the window's size changed).
void present_on_surface(int first_row, int end_row) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    const bool resized = surface->w != surface_width || surface->h != surface_height;
    if (resized) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        surface_width = surface->w;
        surface_height = surface->h;
        first_row = 0;
        end_row = display_height;
    }
    uint32_t colours[256];
    dac_colours(surface->format, colours);
    const Letterbox box = letterbox_4x3(surface->w, surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    scale_picture(vga.memory, colours, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, box, first_row,
                  end_row);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const RowSpan rows = window_rows_showing(box, first_row, end_row);
    const SDL_Rect drawn{box.x, rows.first, box.width, rows.end - rows.first};
    if (resized)
        SDL_UpdateWindowSurface(window);
    else
        SDL_UpdateWindowSurfaceRects(window, &drawn, 1);
}

void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw = true;
}

// The picture rows [first, end) in which the adapter differs from what the
// window shows: all of them when the colours changed, none (first == end)
// when nothing did.
RowSpan rows_unlike_shown() {
    if (std::memcmp(shown_dac, vga.dac, sizeof vga.dac) != 0) return {0, display_height};
    const auto row_same = [](int row) {
        const size_t at = static_cast<size_t>(row) * display_width;
        return std::memcmp(shown_memory + at, vga.memory + at, display_width) == 0;
    };
    int first = 0;
    while (first < display_height && row_same(first)) ++first;
    int end = display_height;
    while (end > first && row_same(end - 1)) --end;
    return {first, end};
}

}  // namespace

bool window_open() {
    if (window != nullptr) return true;
    open_failure.clear();
    if (!window_system_available()) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const std::string where = window_system_choose();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        open_failure = where + ": " + SDL_GetError();
        return false;
    }
    if (!create()) {
        open_failure = where + ": " + SDL_GetError();
        window_close();
        return false;
    }
    watch_display_connection(window, connection_lost);
    redraw = true;
    window_present_if_changed();
    return true;
}

const char* window_open_failure() { return open_failure.c_str(); }

void window_on_connection_lost(void (*handler)(const char*)) { connection_lost = handler; }

void window_close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    use_surface = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_is_open() { return window != nullptr; }

const char* window_path() { return window == nullptr ? "" : use_surface ? "surface" : "renderer"; }

void window_mark_changed() { changed = true; }

void window_present_if_changed() {
    if (window == nullptr || !(changed || redraw)) return;
    // Scenes write the whole picture and palette each frame even while
    // little or nothing of it changes; drawing the same again only costs
    // time, most of all scaling it by hand onto the window's surface.
    const RowSpan rows = redraw ? RowSpan{0, display_height} : rows_unlike_shown();
    changed = redraw = false;
    if (rows.first == rows.end) return;
    std::memcpy(shown_memory, vga.memory, sizeof vga.memory);
    std::memcpy(shown_dac, vga.dac, sizeof vga.dac);
    if (use_surface)
        present_on_surface(rows.first, rows.end);
    else
        present_with_renderer();
}

void window_handle_events(void (*on_scan_code)(uint8_t)) {
    if (window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: request_quit(); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) request_quit();
                redraw = true;  // exposed, resized: draw again
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const SDL_Keysym key = event.key.keysym;
                const bool toggle = key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT));
                if (toggle) {
                    if (event.type == SDL_KEYDOWN && !event.key.repeat) toggle_fullscreen();
                    break;
                }
                const uint8_t make = make_code_for(key.scancode);
                if (make != 0) on_scan_code(event.type == SDL_KEYDOWN ? make : make | scan_release_bit);
                break;
            }
            default: break;
        }
    }
}
