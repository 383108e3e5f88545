#include "choreography.hpp"

#include <stdexcept>

#include "scenes/sync_protocol.h"

namespace music {
namespace {

// ---------------------------------------------------------------------------------------------
// Intro. On entry the title fades in from black over 64 frames (0.9 s); then 3, 4 and 5 pick the
// credit picture and flash, values from 7 up only flash, 6 starts the logo zoom and 2 ends the scene.
namespace intro {
constexpr std::uint8_t kCreditCode = sync_intro_credit_code;          // "code by Pendrix"
constexpr std::uint8_t kCreditGraphics = sync_intro_credit_graphics;  // "graphics by Mylso"
constexpr std::uint8_t kCreditMusic = sync_intro_credit_music;        // "music by Quob"
constexpr std::uint8_t kLogoZoom = sync_intro_logo_zoom;
constexpr std::uint8_t kFlash = sync_intro_flash;  // any value from 7 up
constexpr std::uint8_t kEnd = sync_intro_end;

constexpr Cue kCues[] = {
    {0, 32, kFlash, "bell answers the opening phrase: first flash on the title"},
    {1, 0, kCreditCode, "arpeggio and hats enter: code credit"},
    {1, 32, kFlash, "second half of the arpeggio phrase"},
    {2, 0, kCreditGraphics, "kick and bass enter: graphics credit"},
    {2, 32, kFlash, "second half of the phrase"},
    {3, 0, kCreditMusic, "snare enters, full groove: music credit"},
    {3, 32, kFlash, "second half of the groove"},
    {4, 0, kFlash, "lead theme enters, crash"},
    {4, 32, kFlash, "theme's second half"},
    {4, 48, kFlash, "snare roll into the riser"},
    {5, 0, kLogoZoom, "riser: the logo zooms out over the snare build"},
    {6, 0, kEnd, "the drop: intro ends"},
};
}  // namespace intro

// ---------------------------------------------------------------------------------------------
// Rotozoomer. Each value holds three fields: 0x80 steps to the next of four masks (without it the
// mask goes off), the low nibble is the turn speed + 8, and bits 0x70 are the command.
// It starts dark (only the overlay drawing shows) with a white flash, turning at +2.
namespace roto {
constexpr std::uint8_t kNextMask = sync_roto_next_mask;
constexpr std::uint8_t kFlash = sync_roto_flash;  // 0x10, 0x50, 0x60 and 0x70 flash as well
constexpr std::uint8_t kFlashAlt1 = 0x10;
constexpr std::uint8_t kFlashAlt5 = 0x50;
constexpr std::uint8_t kFlashAlt6 = 0x60;
constexpr std::uint8_t kFlashAlt7 = 0x70;
constexpr std::uint8_t kFadeToBlack = sync_roto_fade_to_black;  // 128 frames to black; no flashes after it
constexpr std::uint8_t kLightPlasma = sync_roto_light_plasma;   // full palette and colour cycling
constexpr std::uint8_t kEnd = sync_roto_end;

// Turn speed in degrees per frame, -8 .. +7, as the low nibble.
constexpr std::uint8_t turn(int degrees) { return static_cast<std::uint8_t>(degrees + sync_roto_speed_bias); }

constexpr Cue kCues[] = {
    // Dark phase over the first drop: each bar of the theme steps the mask and speeds the turn up.
    {0, 16, kNextMask | kFlash | turn(+2), "theme bar 2: mask 1"},
    {0, 32, kNextMask | kFlash | turn(+4), "theme bar 3: mask 2, faster"},
    {0, 48, kNextMask | kFlash | turn(+6), "theme bar 4: mask 3, faster"},
    {1, 0, kNextMask | kFlashAlt1 | turn(+7), "theme repeats, crash: mask 4, full speed"},
    {1, 16, kFlash | turn(-8), "bar 2: mask off, whip backwards"},
    {1, 32, kNextMask | kFlash | turn(-4), "bar 3: mask 1 again, backwards"},
    {1, 48, kFlash | turn(0), "snare roll: mask off, the turn stops"},
    // Theme B: the plasma lights up and the masks walk on.
    {2, 0, kLightPlasma | turn(+2), "theme B, crash: plasma lights, colour cycling starts"},
    {2, 32, kNextMask | kFlash | turn(+3), "theme B bar 3: mask 1"},
    {3, 0, kNextMask | kFlash | turn(+4), "theme B repeats: mask 2"},
    {3, 32, kNextMask | kFlashAlt5 | turn(-4), "theme B climbs: mask 3, turn reverses"},
    {3, 48, kNextMask | kFlash | turn(0), "snare roll: mask 4, turn stops"},
    // Arpeggio break: one mask per bar, the turn creeping backwards.
    {4, 0, kNextMask | kFlash | turn(-3), "break, crash: mask 1"},
    {4, 16, kNextMask | kFlash | turn(-2), "break bar 2: mask 2"},
    {4, 32, kNextMask | kFlash | turn(-1), "break bar 3: mask 3"},
    {4, 48, kNextMask | kFlashAlt6 | turn(0), "break bar 4, snare roll: mask 4, still"},
    // Theme A again, fastest turns.
    {5, 0, kNextMask | kFlashAlt7 | turn(+7), "theme A returns, crash: mask 1, full speed"},
    {5, 32, kNextMask | kFlash | turn(+1), "theme bar 3: mask 2, slow"},
    {6, 0, kNextMask | kFlash | turn(+2), "theme answer: mask 3"},
    {6, 16, kNextMask | kFlash | turn(+4), "bar 2: mask 4"},
    {6, 32, kNextMask | kFlash | turn(+6), "bar 3: mask 1"},
    {6, 48, kFlash | turn(+7), "snare roll: mask off"},
    // Wind-down: a last flash as the drums stop, then the fade to black under the held lead.
    {7, 0, kNextMask | kFlashAlt1 | turn(0), "last phrase, crash: mask 1, still"},
    {7, 44, kFadeToBlack | turn(+5), "lead holds alone: fade to black, mask off; black 4 rows before the end"},
    {8, 0, kEnd | turn(0), "spinner section begins: rotozoomer ends"},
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
constexpr std::uint8_t kFreezeLargest = sync_spinner_freeze_largest;
constexpr std::uint8_t kSwing = sync_spinner_swing;
constexpr std::uint8_t kRunPulse = sync_spinner_run_pulse;
constexpr std::uint8_t kFreezeSmallest = sync_spinner_freeze_smallest;
constexpr std::uint8_t kEnd = sync_spinner_end;

// Frame numbers below count from the section's first row, where the scene starts. The picture
// covers the screen at its largest and shrinks to a speck at its smallest, so it is held large and
// goes through its small half (about 140 frames of each 360) only three times, briefly held once.
constexpr Cue kCues[] = {
    {0, 4, kFreezeLargest, "the picture grows to full size at frame 90 (row 12): hold it there"},
    {1, 0, kRunPulse, "half-time beat enters (frame 498): the picture pulses from phase 270"},
    {1, 8, kFreezeSmallest, "phase 90 follows 180 frames later (frame 678, row 87): hold it small"},
    {1, 26, kRunPulse, "kick (frame 701): after a third of a second it grows again"},
    {1, 32, kSwing, "bar 3, crash: the picture starts to swing"},
    {1, 40, kFreezeLargest, "phase 270 at frame 881 (row 113): hold it large while it swings"},
    {2, 48, kRunPulse, "last bar of the lead's first phrase (frame 1371): one more pulse"},
    {3, 0, kFreezeLargest, "phase 270 at frame 1731 (row 222): hold it large"},
    {4, 0, kRunPulse, "four-to-the-floor climb (frame 1994): the last pulse"},
    {4, 16, kFreezeLargest, "phase 270 at frame 2354 (row 302): large until the scene ends"},
    {5, 0, kEnd, "stab section begins: spinner ends"},
};
}  // namespace spinner

// ---------------------------------------------------------------------------------------------
// Still picture. After a one-frame settling phase every value but 2 flashes the picture white
// (decaying over 64 frames, about 8 rows); 2 ends the scene.
namespace still {
constexpr std::uint8_t kFlash = sync_still_flash;
constexpr std::uint8_t kEnd = sync_still_end;

// A flash keeps the picture over twice its own brightness for most of its 64 frames, so it comes
// on the strong beats only, every other bar, and the lake is seen in its own colours in between
// and through the whole breakdown after its first beat.
// The last flash, on the song's last row before the tunnel, is still bright when the scene ends,
// so the one frame in which the tunnel's palette meets the lake's pixels shows nearly white.
constexpr Cue kCues[] = {
    {0, 32, kFlash, "bar 3: the first stab phrase turns"},
    {1, 0, kFlash, "crash, arpeggio and lead enter"},
    {1, 32, kFlash, "bar 3 of the lead"},
    {2, 0, kFlash, "crash, the band drops out: the lake alone with the slow lead"},
    {3, 0, kFlash, "crash: the build starts"},
    {3, 32, kFlash, "bar 3 of the build"},
    {3, 63, kFlash, "the snare roll's last hit: end on a flash"},
    {4, 0, kEnd, "final chorus begins: still picture ends"},
};
}  // namespace still

// ---------------------------------------------------------------------------------------------
// Tunnel. It flashes and picks a random turn by itself on entry. The high nibble is the mask
// (0 off, 1..4 choose, 5..15 keep the current one); low nibble 0xF picks a new turn and swaps the
// palette, 8 picks a new turn, 9 cuts to black and ends the scene; every value flashes.
// 0x4F would end the scene at once and is never sent.
namespace tunnel {
constexpr std::uint8_t mask(int n) { return static_cast<std::uint8_t>(n << sync_tunnel_mask_shift); }
constexpr std::uint8_t kKeepMask = mask(15);
constexpr std::uint8_t kFlashOnly = 0x0;  // any low nibble but 8, 9 and 0xF
constexpr std::uint8_t kFlashOnlyAlt = 0xE;
constexpr std::uint8_t kNewTurn = sync_tunnel_new_turn;
constexpr std::uint8_t kSwapPalette = sync_tunnel_swap_palette;  // with a new turn
constexpr std::uint8_t kCutToBlack = sync_tunnel_cut_to_black;

constexpr Cue kCues[] = {
    {0, 16, mask(1) | kNewTurn, "final chorus bar 2: mask 1, new turn"},
    {0, 32, mask(2) | kFlashOnly, "bar 3: mask 2"},
    {0, 48, mask(3) | kNewTurn, "bar 4: mask 3, new turn"},
    {1, 0, mask(4) | kFlashOnlyAlt, "theme answer, crash: mask 4"},
    {1, 16, kKeepMask | kNewTurn, "bar 2: keep mask 4, new turn"},
    {1, 32, mask(0) | kSwapPalette, "bar 3: mask off, second palette"},
    {1, 48, mask(0) | 0x1, "snare roll"},
    {2, 0, mask(1) | kSwapPalette, "theme B, crash: mask 1, first palette"},
    {2, 32, mask(2) | kNewTurn, "theme B bar 3: mask 2, new turn"},
    {3, 0, mask(3) | kSwapPalette, "theme B answer: mask 3, second palette"},
    {3, 32, mask(4) | kNewTurn, "climb: mask 4, new turn"},
    {3, 48, kKeepMask | kSwapPalette, "snare roll: keep mask, first palette"},
    {4, 0, mask(0) | kNewTurn, "arpeggio break, crash: mask off, new turn"},
    {4, 32, mask(1) | 0x3, "break bar 3: mask 1"},
    {4, 48, kKeepMask | kNewTurn, "snare roll: new turn"},
    {5, 0, mask(2) | kSwapPalette, "theme A returns, crash: mask 2, second palette"},
    {5, 32, mask(3) | kNewTurn, "bar 3: mask 3, new turn"},
    {5, 48, mask(0) | 0x2, "snare roll: mask off"},
    {6, 0, mask(4) | kNewTurn, "last phrase, crash: mask 4, new turn"},
    {6, 16, mask(1) | kSwapPalette, "bar 2: mask 1, first palette"},
    {6, 32, mask(3) | kFlashOnlyAlt, "final chord, crash: mask 3; the music dies away under it"},
    {6, 63, mask(0) | kCutToBlack, "last row of the song: cut to black, the cycle ends"},
};
}  // namespace tunnel

}  // namespace

std::span<const Cue> cues_for(Scene scene) {
    switch (scene) {
        case Scene::Intro: return intro::kCues;
        case Scene::Rotozoomer: return roto::kCues;
        case Scene::Spinner: return spinner::kCues;
        case Scene::Still: return still::kCues;
        case Scene::Tunnel: return tunnel::kCues;
    }
    throw std::invalid_argument("unknown scene");
}

std::vector<PlacedCue> placed_cues() {
    std::vector<PlacedCue> all;
    for (const Section& section : kSections)
        for (const Cue& cue : cues_for(section.scene)) {
            const int pattern = section.first_pattern + cue.pattern;
            if (pattern >= kPatternCount || cue.row < 0 || cue.row >= pattern_rows(pattern))
                throw std::logic_error("cue outside the song");
            all.push_back({section.scene, pattern, cue.row, cue.value, cue.why});
        }
    return all;
}

}  // namespace music
