// What the music tells the show: the meaning of each value of the module's
// sync command (XM effect W), scene by scene. The scenes read these values
// and the music generator writes them, both from this one list. A value of 0
// is never acted on; a scene writes 0 back once it has taken a value.
#pragma once

#include <cstdint>

// Intro: 3, 4 and 5 show a credit picture and flash, 6 starts the logo
// zoom, any value from 7 up only flashes, and 2 ends the scene.
constexpr int32_t sync_intro_end = 2;
constexpr int32_t sync_intro_credit_code = 3;
constexpr int32_t sync_intro_credit_graphics = 4;
constexpr int32_t sync_intro_credit_music = 5;
constexpr int32_t sync_intro_logo_zoom = 6;
constexpr int32_t sync_intro_flash = 7;

// Rotozoomer: one byte of three fields. 0x80 steps to the next of the four
// masks (without it the mask goes off), the low nibble is the turn speed
// plus 8, and bits 0x70 are the command; the commands not named here flash.
constexpr int32_t sync_roto_next_mask = 0x80;
constexpr int32_t sync_roto_command_bits = 0x70;
constexpr int32_t sync_roto_speed_bits = 0x0F;
constexpr int32_t sync_roto_speed_bias = 8;
constexpr int32_t sync_roto_flash = 0x00;
constexpr int32_t sync_roto_fade_to_black = 0x20;
constexpr int32_t sync_roto_light_plasma = 0x30;
constexpr int32_t sync_roto_end = 0x40;

// Spinning zoomer: 5 freezes the size pulse at its largest and 8 at its
// smallest, each only on the frame its phase is there; 7 lets the pulse run,
// 6 starts the swing, 2 ends the scene.
constexpr int32_t sync_spinner_end = 2;
constexpr int32_t sync_spinner_freeze_largest = 5;
constexpr int32_t sync_spinner_swing = 6;
constexpr int32_t sync_spinner_run_pulse = 7;
constexpr int32_t sync_spinner_freeze_smallest = 8;

// Still picture: 2 ends the scene, every other value flashes.
constexpr int32_t sync_still_end = 2;
constexpr int32_t sync_still_flash = 1;

// Tunnel: the high nibble picks the mask (0 off, 1 to 4 a mask, 5 to 15
// keep the current one), the low nibble the action; every value flashes.
// 0x4F ends the scene at once.
constexpr int32_t sync_tunnel_mask_shift = 4;
constexpr int32_t sync_tunnel_action_bits = 0x0F;
constexpr int32_t sync_tunnel_new_turn = 0x8;
constexpr int32_t sync_tunnel_cut_to_black = 0x9;
constexpr int32_t sync_tunnel_swap_palette = 0xF;  // with a new turn
constexpr int32_t sync_tunnel_end = 0x4F;
