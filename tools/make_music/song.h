// The piece: its layout in sections (one per scene of the show) and its composition.
#pragma once

#include <array>
#include <cstdint>

#include "tools/make_music/xm_module.h"

namespace music {

constexpr int song_speed = 6;    // ticks per row
constexpr int song_tempo = 135;  // 2.5 / 135 s per tick: 0.111 s per row, a 16-row bar at 135 beats per minute
constexpr int rows_per_bar = 16;

enum Channel : int {
    kick_channel,
    snare_channel,
    hat_channel,
    bass_channel,
    lead_channel,
    echo_channel,
    arp_channel,
    pad_channel_1,
    pad_channel_2,
    pad_channel_3,
    crash_channel,
    sub_channel,   // the sub bass under the bass
    perc_channel,  // claps, rims and the toms' fills
    sync_channel,  // holds nothing but the show's sync commands
    song_channel_count
};

enum class Scene { intro, rotozoomer, spinner, still, tunnel };

// One section of the song per scene. Every pattern is used once, in order, so a pattern
// number is also its position in the order list.
struct Section {
    Scene scene;
    const char* name;
    int first_pattern;
    int pattern_count;
};

constexpr std::array<Section, 5> sections = {{
    {Scene::intro, "intro", 0, 6},  // 5.5 patterns: the last one is a 32-row riser
    {Scene::rotozoomer, "rotozoomer", 6, 8},
    {Scene::spinner, "spinner", 14, 5},
    {Scene::still, "still", 19, 4},
    {Scene::tunnel, "tunnel", 23, 7},
}};

constexpr int song_pattern_count = 30;
constexpr int intro_riser_pattern = 5;

constexpr int pattern_rows(int pattern) { return pattern == intro_riser_pattern ? 32 : 64; }

const Section& section_of(Scene scene);
const char* scene_name(Scene scene);

// The whole module. Without sync the sync channel stays empty (for listening and level checks
// in players that do not know the sync effect).
xm::Module compose(bool with_sync);

}  // namespace music
