// The piece: its layout in sections (one per scene of the show) and its composition.
#pragma once

#include <array>
#include <cstdint>

#include "xm_module.hpp"

namespace music {

constexpr int kSpeed = 6;    // ticks per row
constexpr int kTempo = 135;  // 2.5 / 135 s per tick: 0.111 s per row, a 16-row bar at 135 beats per minute
constexpr int kRowsPerBar = 16;

enum Channel : int {
    kKickChannel,
    kSnareChannel,
    kHatChannel,
    kBassChannel,
    kLeadChannel,
    kEchoChannel,
    kArpChannel,
    kPadChannel1,
    kPadChannel2,
    kPadChannel3,
    kCrashChannel,
    kSubChannel,   // the sub bass under the bass
    kPercChannel,  // claps, rims and the toms' fills
    kSyncChannel,  // holds nothing but the show's sync commands
    kChannelCount
};

enum class Scene { Intro, Rotozoomer, Spinner, Still, Tunnel };

// One section of the song per scene. Every pattern is used once, in order, so a pattern
// number is also its position in the order list.
struct Section {
    Scene scene;
    const char* name;
    int first_pattern;
    int pattern_count;
};

constexpr std::array<Section, 5> kSections = {{
    {Scene::Intro, "intro", 0, 6},  // 5.5 patterns: the last one is a 32-row riser
    {Scene::Rotozoomer, "rotozoomer", 6, 8},
    {Scene::Spinner, "spinner", 14, 5},
    {Scene::Still, "still", 19, 4},
    {Scene::Tunnel, "tunnel", 23, 7},
}};

constexpr int kPatternCount = 30;
constexpr int kIntroRiserPattern = 5;

constexpr int pattern_rows(int pattern) { return pattern == kIntroRiserPattern ? 32 : 64; }

const Section& section_of(Scene scene);
const char* scene_name(Scene scene);

// The whole module. Without sync the sync channel stays empty (for listening and level checks
// in players that do not know the sync effect).
xm::Module compose(bool with_sync);

}  // namespace music
