// The five scenes of the show, run in this order by the scene cycle. Each
// returns when the music ends it; Esc ends the program from inside.
#pragma once

void scene_intro();
void scene_rotozoomer();
void scene_spinner();
void scene_still();
void scene_tunnel();
