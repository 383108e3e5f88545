// The show's choreography: each scene's cues, placed on the rows of the
// song and written into its sync channel.
#include "tools/make_music/choreography.h"

#include <stdexcept>

#include "scenes/sync_protocol.h"

namespace music {
namespace {

// ---------------------------------------------------------------------------------------------
// Intro. On entry the title fades in from black over 64 frames (0.9 s); then 3, 4 and 5 pick the
// credit picture and flash, values from 7 up only flash, 6 starts the logo zoom and 2 ends the scene.
namespace intro {
constexpr std::uint8_t credit_code = sync_intro_credit_code;          // "code by Pendrix"
constexpr std::uint8_t credit_graphics = sync_intro_credit_graphics;  // "graphics by Mylso"
constexpr std::uint8_t credit_music = sync_intro_credit_music;        // "music by Quob"
constexpr std::uint8_t logo_zoom = sync_intro_logo_zoom;
constexpr std::uint8_t end_cue = sync_intro_end;

// Every credit and the zoom flash the title, so they are the intro's only cues: the credits ride
// their waves from the first bells on, and the logo zooms down over the theme's second half and
// the riser.
constexpr Cue cues[] = {
    {0, 32, credit_code, "bell answers the opening phrase: code credit"},
    {1, 32, credit_graphics, "second half of the arpeggio phrase: graphics credit"},
    {2, 32, credit_music, "second half of the kick's phrase: music credit"},
    {4, 32, logo_zoom, "theme's second half: the logo zooms down toward the centre"},
    {6, 0, end_cue, "the drop: intro ends"},
};
}  // namespace intro

// ---------------------------------------------------------------------------------------------
// Rotozoomer. Each value holds three fields: 0x80 steps to the next of four masks (without it the
// mask goes off), the low nibble is the turn speed + 8, and bits 0x70 are the command.
// It starts dark (only the overlay drawing shows) with a white flash, turning at +2.
namespace roto {
constexpr std::uint8_t next_mask = sync_roto_next_mask;
constexpr std::uint8_t flash = sync_roto_flash;  // 0x10, 0x50, 0x60 and 0x70 flash as well
constexpr std::uint8_t flash_alt_1 = 0x10;
constexpr std::uint8_t flash_alt_7 = 0x70;
constexpr std::uint8_t fade_to_black = sync_roto_fade_to_black;  // 128 frames to black; no flashes after it
constexpr std::uint8_t light_plasma = sync_roto_light_plasma;    // full palette and colour cycling
constexpr std::uint8_t end_cue = sync_roto_end;

// Turn speed in degrees per frame, -8 .. +7, as the low nibble.
constexpr std::uint8_t turn(int degrees) { return static_cast<std::uint8_t>(degrees + sync_roto_speed_bias); }

// Every value but the fade and the end flashes the screen white, so the scene takes only its
// strongest hits: one flash for each section change of the music, each with its own mask and turn.
constexpr Cue cues[] = {
    {0, 32, next_mask | flash | turn(+3), "theme bar 3: mask 1"},
    {1, 0, next_mask | flash_alt_1 | turn(+6), "theme answer, crash: mask 2, faster"},
    {2, 0, light_plasma | next_mask | turn(-3), "theme B, crash: plasma lights, mask 3, the turn reverses"},
    {4, 0, next_mask | flash | turn(0), "arpeggio break, crash: mask 4, the turn stops"},
    {5, 0, flash_alt_7 | turn(+7), "theme A returns, crash: mask off, full speed"},
    {7, 0, next_mask | flash | turn(-2), "last phrase, crash: mask 1, creeping backwards"},
    {7, 44, fade_to_black | turn(+5), "lead holds alone: fade to black, mask off; black 4 rows before the end"},
    {8, 0, end_cue | turn(0), "spinner section begins: rotozoomer ends"},
};
}  // namespace roto

// ---------------------------------------------------------------------------------------------
// Spinning zoomer. The size pulse starts at phase 180 and moves one step per display frame
// (70.086 per second, 7.79 per row) while it runs: phase 270 (largest) comes 90 frames after entry,
// phase 90 (smallest) 270 frames after, each every 360 frames. 5 freezes the pulse at the largest
// size and 8 at the smallest, but only on a frame where the phase is exactly there, and any later
// value replaces a waiting 5 or 8; so each is sent some rows ahead of its moment and nothing
// follows it until then. 7 lets the pulse run on, 6 starts the swing, 2 ends the scene.
// The scene also fades in over 256 frames (33 rows) from the colour the rotozoomer left.
namespace spinner {
constexpr std::uint8_t freeze_largest = sync_spinner_freeze_largest;
constexpr std::uint8_t swing = sync_spinner_swing;
constexpr std::uint8_t run_pulse = sync_spinner_run_pulse;
constexpr std::uint8_t freeze_smallest = sync_spinner_freeze_smallest;
constexpr std::uint8_t end_cue = sync_spinner_end;

// Frame numbers below count from the section's first row, where the scene starts. The picture
// covers the screen at its largest and shrinks to a speck at its smallest, so it is held large and
// goes through its small half (about 140 frames of each 360) only twice, briefly held once; in
// between it swings at full size through the whole of the lead's phrase.
constexpr Cue cues[] = {
    {0, 4, freeze_largest, "the picture grows to full size at frame 90 (row 12): hold it there"},
    {1, 0, run_pulse, "half-time beat enters (frame 498): the picture pulses from phase 270"},
    {1, 8, freeze_smallest, "phase 90 follows 180 frames later (frame 678, row 87): hold it small"},
    {1, 26, run_pulse, "kick (frame 701): after a third of a second it grows again"},
    {1, 32, swing, "bar 3, crash: the picture starts to swing"},
    {1, 40, freeze_largest, "phase 270 at frame 881 (row 113): hold it large while it swings"},
    {4, 0, run_pulse, "four-to-the-floor climb (frame 1994): the last pulse"},
    {4, 16, freeze_largest, "phase 270 at frame 2354 (row 302): large until the scene ends"},
    {5, 0, end_cue, "stab section begins: spinner ends"},
};
}  // namespace spinner

// ---------------------------------------------------------------------------------------------
// Still picture. After a one-frame settling phase every value but 2 flashes the picture white
// (decaying over 64 frames, about 8 rows); 2 ends the scene.
namespace still {
constexpr std::uint8_t flash = sync_still_flash;
constexpr std::uint8_t end_cue = sync_still_end;

// A flash keeps the picture over twice its own brightness for most of its 64 frames, so it comes
// on the strong beats only, every other bar, and the lake is seen in its own colours in between
// and through the whole breakdown after its first beat.
// The last flash, on the song's last row before the tunnel, is still bright when the scene ends,
// so the one frame in which the tunnel's palette meets the lake's pixels shows nearly white.
constexpr Cue cues[] = {
    {1, 0, flash, "crash, arpeggio and lead enter"},
    {2, 0, flash, "crash, the band drops out: the lake alone with the slow lead"},
    {3, 0, flash, "crash: the build starts"},
    {3, 32, flash, "bar 3 of the build"},
    {3, 63, flash, "the snare roll's last hit: end on a flash"},
    {4, 0, end_cue, "final chorus begins: still picture ends"},
};
}  // namespace still

// ---------------------------------------------------------------------------------------------
// Tunnel. It flashes and picks a random turn by itself on entry. The high nibble is the mask
// (0 off, 1..4 choose, 5..15 keep the current one); low nibble 0xF picks a new turn and swaps the
// palette, 8 picks a new turn, 9 cuts to black and ends the scene; every value flashes.
// 0x4F would end the scene at once and is never sent.
namespace tunnel {
constexpr std::uint8_t mask(int n) { return static_cast<std::uint8_t>(n << sync_tunnel_mask_shift); }
constexpr std::uint8_t keep_mask = mask(15);
constexpr std::uint8_t flash_only_alt = 0xE;
constexpr std::uint8_t new_turn = sync_tunnel_new_turn;
constexpr std::uint8_t swap_palette = sync_tunnel_swap_palette;  // with a new turn
constexpr std::uint8_t cut_to_black = sync_tunnel_cut_to_black;

// Every value flashes, so the tunnel takes one cue for each phrase of the final chorus, each with
// its own mask, turn or palette; the last chord's flash is the picture's last hit before the cut.
constexpr Cue cues[] = {
    {1, 0, mask(1) | new_turn, "theme answer, crash: mask 1, new turn"},
    {2, 0, mask(2) | swap_palette, "theme B, crash: mask 2, second palette"},
    {3, 0, mask(3) | new_turn, "theme B answer: mask 3, new turn"},
    {4, 0, mask(0) | swap_palette, "arpeggio break, crash: mask off, first palette"},
    {5, 0, mask(4) | new_turn, "theme A returns, crash: mask 4, new turn"},
    {6, 0, keep_mask | new_turn, "last phrase, crash: keep mask 4, new turn"},
    {6, 32, mask(0) | flash_only_alt, "final chord, crash: mask off; the music dies away under it"},
    {6, 63, mask(0) | cut_to_black, "last row of the song: cut to black as the last chord ends"},
};
}  // namespace tunnel

}  // namespace

std::span<const Cue> cues_for(Scene scene) {
    switch (scene) {
        case Scene::intro: return intro::cues;
        case Scene::rotozoomer: return roto::cues;
        case Scene::spinner: return spinner::cues;
        case Scene::still: return still::cues;
        case Scene::tunnel: return tunnel::cues;
    }
    throw std::invalid_argument("unknown scene");
}

std::vector<PlacedCue> placed_cues() {
    std::vector<PlacedCue> all;
    for (const Section& section : sections)
        for (const Cue& cue : cues_for(section.scene)) {
            const int pattern = section.first_pattern + cue.pattern;
            if (pattern >= song_pattern_count || cue.row < 0 || cue.row >= pattern_rows(pattern))
                throw std::logic_error("cue outside the song");
            all.push_back({section.scene, pattern, cue.row, cue.value, cue.why});
        }
    return all;
}

}  // namespace music
