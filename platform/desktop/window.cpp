#include "platform/desktop/window.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/desktop/scan_codes.h"
#include "platform/desktop/terminal.h"
#include "platform/vga.h"

namespace {

constexpr int display_width = 320;
constexpr int display_height = 200;
// A VGA monitor shows 320x200 on a 4:3 screen: each pixel 1.2 times as tall
// as it is wide. The renderer keeps this shape and letterboxes the rest.
constexpr int shown_width = 320;
constexpr int shown_height = 240;
constexpr int window_width = 960;
constexpr int window_height = 720;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool changed = false;

bool window_system_present() {
    // A chosen video driver (dummy, offscreen, x11...) is SDL's to try;
    // otherwise SDL could fall back to grabbing the console's framebuffer.
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    changed = true;
}

bool create() {
    window = SDL_CreateWindow("Vexalune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width, window_height,
                              SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return false;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, display_width,
                                display_height);
    if (texture == nullptr) return false;
    SDL_RenderSetLogicalSize(renderer, shown_width, shown_height);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

// The adapter's memory through its DAC: what a VGA would put on the screen.
void convert_display(uint32_t* pixels, int pitch_pixels) {
    uint8_t rgb[768];
    vga_palette_rgb(rgb);
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    for (int y = 0; y < display_height; ++y) {
        const uint8_t* from = vga.memory + y * display_width;
        uint32_t* to = pixels + y * pitch_pixels;
        for (int x = 0; x < display_width; ++x) to[x] = colours[from[x]];
    }
}

}  // namespace

bool window_open() {
    if (window != nullptr) return true;
    if (!window_system_present()) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!create()) {
        window_close();
        return false;
    }
    changed = true;
    window_present_if_changed();
    return true;
}

void window_close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    const bool was_open = window != nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (was_open || SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_is_open() { return window != nullptr; }

void window_mark_changed() { changed = true; }

void window_present_if_changed() {
    if (window == nullptr || !changed) return;
    changed = false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        convert_display(static_cast<uint32_t*>(pixels), pitch / 4);
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect shown{0, 0, shown_width, shown_height};
    SDL_RenderCopy(renderer, texture, nullptr, &shown);
    SDL_RenderPresent(renderer);
}

void window_handle_events(void (*on_scan_code)(uint8_t)) {
    if (window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: request_quit(); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) request_quit();
                changed = true;  // exposed, resized: draw again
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
