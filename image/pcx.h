// Reader of 320x200 256-colour PCX pictures into back_buffer and base_palette.
#pragma once

void load_pcx(const char* name);
