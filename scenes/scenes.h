// The five scenes of the show, run in this order by the scene cycle. Each
// returns when the music ends it; Esc ends the program from inside.
#pragma once

#include <cstdint>

#include "platform/machine.h"

// The credit picture after the intro's column wave, read back by its row
// overlay.
extern uint8_t credit_layer[display_bytes];

void scene_intro();
void scene_rotozoomer();
void scene_spinner();
void scene_still();
void scene_tunnel();
