// PC keyboard scan codes (set 1) as the keyboard controller's data port shows
// them: a key's make code on press, the make code with bit 7 set on release.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
constexpr uint8_t scan_release_bit = 0x80;

// Make code of an SDL key, 0 for keys a PC keyboard has no code for.
uint8_t make_code_for(SDL_Scancode key);
