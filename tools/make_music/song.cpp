// The song: its chords, melodies and grooves, and the patterns composed
// from them section by section.
#include "tools/make_music/song.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_music/choreography.h"
#include "tools/make_music/synth.h"

namespace music {
namespace {

// Note names as a tracker shows them: "C-4", "G#5"; C-4 is note 49.
constexpr std::uint8_t note(const char* s) {
    constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = semitone[s[0] - 'A'] + (s[1] == '#' ? 1 : 0);
    return static_cast<std::uint8_t>((s[2] - '0') * 12 + n + 1);
}

struct Chord {
    std::uint8_t root;                // bass note, octave 2
    std::array<std::uint8_t, 3> pad;  // voicing around middle C, close to its neighbours
};

constexpr Chord a_minor{note("A-2"), {note("A-3"), note("C-4"), note("E-4")}};
constexpr Chord f_major{note("F-2"), {note("A-3"), note("C-4"), note("F-4")}};
constexpr Chord c_major{note("C-3"), {note("G-3"), note("C-4"), note("E-4")}};
constexpr Chord g_major{note("G-2"), {note("G-3"), note("B-3"), note("D-4")}};
constexpr Chord e_minor{note("E-2"), {note("G-3"), note("B-3"), note("E-4")}};
constexpr Chord d_minor{note("D-2"), {note("A-3"), note("D-4"), note("F-4")}};
constexpr Chord e_major{note("E-2"), {note("G#3"), note("B-3"), note("E-4")}};
constexpr Chord b_flat_major{note("A#2"), {note("A#3"), note("D-4"), note("F-4")}};

using Progression = std::array<Chord, 4>;  // one chord per bar of a 64-row pattern
constexpr Progression main_chords{a_minor, f_major, c_major, g_major};
constexpr Progression second_chords{f_major, g_major, e_minor, a_minor};
constexpr Progression floating_chords{d_minor, a_minor, f_major, e_major};
constexpr Progression stab_chords{a_minor, a_minor, f_major, g_major};
constexpr Progression riser_chords{f_major, g_major, f_major, g_major};
constexpr Progression lake_chords{f_major, c_major, b_flat_major,
                                  g_major};  // the breakdown's turn to the major, with a flat seventh
constexpr Progression ending_chords{f_major, g_major, a_minor,
                                    a_minor};  // the last two bars are one chord, struck and left to ring

// Melodies, one string per bar of 16 rows: a note, "..." to hold, "===" for key off.
using Melody = std::array<const char*, 4>;

constexpr Melody theme_a{
    "A-5 ... ... C-6 ... ... E-6 ... D-6 ... C-6 ... B-5 ... C-6 ...",
    "A-5 ... ... ... ... ... F-5 ... A-5 ... C-6 ... A-5 ... ... ...",
    "G-5 ... ... C-6 ... ... E-6 ... G-6 ... E-6 ... D-6 ... C-6 ...",
    "D-6 ... ... ... B-5 ... ... ... G-5 ... ... ... B-5 ... D-6 ...",
};
constexpr Melody theme_answer{
    "A-5 ... ... C-6 ... ... E-6 ... D-6 ... C-6 ... B-5 ... C-6 ...",
    "A-5 ... ... ... ... ... F-5 ... A-5 ... C-6 ... F-6 ... E-6 ...",
    "E-6 ... ... G-6 ... ... E-6 ... C-6 ... ... ... D-6 ... E-6 ...",
    "D-6 ... ... ... ... ... ... ... === ... G-5 ... A-5 ... B-5 ...",
};
constexpr Melody theme_b{
    "C-6 ... A-5 ... C-6 ... F-6 ... E-6 ... C-6 ... A-5 ... C-6 ...",
    "D-6 ... B-5 ... D-6 ... G-6 ... F-6 ... D-6 ... B-5 ... D-6 ...",
    "E-6 ... ... B-5 ... ... G-5 ... B-5 ... E-6 ... D-6 ... B-5 ...",
    "C-6 ... ... ... B-5 ... ... ... A-5 ... ... ... ... ... === ...",
};
constexpr Melody theme_b_answer{
    "C-6 ... A-5 ... C-6 ... F-6 ... E-6 ... C-6 ... A-5 ... C-6 ...",
    "D-6 ... B-5 ... D-6 ... G-6 ... A-6 ... G-6 ... F-6 ... D-6 ...",
    "E-6 ... ... G-6 ... ... B-6 ... A-6 ... G-6 ... E-6 ... D-6 ...",
    "E-6 ... ... ... ... ... ... ... ... ... ... ... === ... ... ...",
};
constexpr Melody dawn_bells{
    "E-5 ... ... ... ... ... ... ... A-5 ... ... ... ... ... ... ...",
    "C-6 ... ... ... B-5 ... ... ... A-5 ... ... ... ... ... ... ...",
    "G-5 ... ... ... ... ... ... ... C-6 ... ... ... E-6 ... ... ...",
    "D-6 ... ... ... ... ... ... ... B-5 ... ... ... ... ... ... ...",
};
constexpr Melody floating_bells{
    "F-5 ... ... ... A-5 ... ... ... D-6 ... ... ... C-6 ... ... ...",
    "E-5 ... ... ... A-5 ... ... ... C-6 ... ... ... B-5 ... ... ...",
    "A-5 ... ... ... C-6 ... ... ... F-6 ... ... ... E-6 ... ... ...",
    "G#5 ... ... ... B-5 ... ... ... E-6 ... ... ... D-6 ... ... ...",
};
constexpr Melody floating_lead{
    "D-6 ... ... ... ... ... E-6 ... F-6 ... ... ... E-6 ... D-6 ...",
    "C-6 ... ... ... ... ... ... ... A-5 ... B-5 ... C-6 ... E-6 ...",
    "F-6 ... ... ... ... ... E-6 ... D-6 ... ... ... C-6 ... A-5 ...",
    "B-5 ... ... ... ... ... ... ... G#5 ... ... ... === ... ... ...",
};
constexpr Melody stab_lead{
    "E-6 ... ... ... ... ... C-6 ... ... ... ... ... A-5 ... ... ...",
    "E-6 ... ... ... ... ... C-6 ... ... ... ... ... B-5 ... C-6 ...",
    "A-6 ... ... ... ... ... F-6 ... ... ... ... ... C-6 ... ... ...",
    "B-6 ... ... ... ... ... G-6 ... ... ... ... ... D-6 ... ... ...",
};

// The breakdown: the lead alone, low and slow, gliding between close notes.
constexpr Melody lake_lead{
    "C-6 ... ... ... ... ... A-5 ... ... ... ... ... F-5 ... G-5 ...",
    "E-5 ... ... ... ... ... ... ... ... ... G-5 ... C-6 ... D-6 ...",
    "D-6 ... ... ... ... ... C-6 ... ... ... A#5 ... ... ... A-5 ...",
    "B-5 ... ... ... ... ... ... ... D-6 ... ... ... === ... ... ...",
};

// The final chorus's own lines, a counter-melody an octave under the themes, played a whole tone
// up with the rest of the tunnel's music.
constexpr Melody final_drop{
    "A-4 ... ... ... C-5 ... ... ... E-5 ... ... ... A-5 ... G-5 ...",
    "F-5 ... ... ... ... ... E-5 ... C-5 ... ... ... A-4 ... C-5 ...",
    "E-5 ... ... ... G-5 ... ... ... C-6 ... ... ... B-5 ... G-5 ...",
    "D-5 ... ... ... ... ... ... ... B-4 ... ... ... D-5 ... G-5 ...",
};
constexpr Melody final_answer{
    "A-5 ... ... ... G-5 ... E-5 ... ... ... D-5 ... E-5 ... ... ...",
    "C-5 ... ... ... A-4 ... ... ... F-5 ... ... ... E-5 ... C-5 ...",
    "G-5 ... ... ... ... ... ... ... E-5 ... G-5 ... C-6 ... ... ...",
    "B-5 ... ... ... A-5 ... G-5 ... D-5 ... ... ... === ... ... ...",
};
constexpr Melody final_b{
    "C-5 ... ... F-5 ... ... A-5 ... ... ... G-5 ... F-5 ... ... ...",
    "D-5 ... ... G-5 ... ... B-5 ... ... ... A-5 ... G-5 ... ... ...",
    "E-5 ... ... ... ... ... B-5 ... ... ... G-5 ... E-5 ... ... ...",
    "A-5 ... ... ... ... ... ... ... C-6 ... ... ... B-5 ... A-5 ...",
};
constexpr Melody final_b_answer{
    "F-5 ... ... ... A-5 ... C-6 ... ... ... A-5 ... F-5 ... ... ...",
    "G-5 ... ... ... B-5 ... D-6 ... ... ... B-5 ... G-5 ... ... ...",
    "B-5 ... ... ... ... ... G-5 ... E-5 ... ... ... G-5 ... B-5 ...",
    "C-6 ... ... ... ... ... ... ... ... ... ... ... === ... ... ...",
};
constexpr Melody final_last{
    "E-5 ... A-5 ... ... ... C-6 ... ... ... B-5 ... A-5 ... E-5 ...",
    "F-5 ... ... ... A-5 ... ... ... C-6 ... ... ... A-5 ... F-5 ...",
    "G-5 ... ... ... C-6 ... ... ... E-6 ... ... ... D-6 ... C-6 ...",
    "D-6 ... ... ... ... ... ... ... B-5 ... ... ... G-5 ... B-5 ...",
};
// Two bars lead into the last chord, which is struck on its own.
constexpr Melody final_ending{
    "C-6 ... ... ... A-5 ... ... ... F-5 ... ... ... A-5 ... C-6 ...",
    "D-6 ... ... ... B-5 ... ... ... G-5 ... ... ... B-5 ... ... ...",
    "=== ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
    "=== ... ... ... ... ... ... ... ... ... ... ... ... ... ... ...",
};

// Drum bars: one character per row. X x o - are loud to soft hits, '.' is nothing;
// on the hat line H and h are the open hat, loud and soft. The hats have a second line for the
// odd bars, so that each pair of bars is a call and its answer.
struct Groove {
    const char* kick;
    const char* snare;
    const char* hats;
    const char* hats_answer;
};
constexpr Groove no_drums{nullptr, nullptr, nullptr, nullptr};
constexpr Groove hats_only{nullptr, nullptr, "..o...o...o...o.", "..o...o...o.-.o."};
constexpr Groove kick_and_hats{"X...X...X...X...", nullptr, "..H...H...H...H.", "..H...H...H.-.H-"};
constexpr Groove four_to_the_floor{"X...X...X...X...", "....X.......X...", "-.H...H.-.H...H.", "-.H...H.-.H.-.Hh"};
constexpr Groove half_time{"X.........X.....", "........X.......", "o...o.o.o...o...", "o...o...o.o.o-o-"};
constexpr Groove heartbeat{"o.........-.....", nullptr, "........-.......", "....-.......-..."};
constexpr Groove drive{"X...X...X...X..o", "....X.......X...", "-.H...H.-.H...H.", "-.H...H.-.H.-oHh"};

constexpr const char* snare_roll = "o.o.o.x.x.xxxxXX";
constexpr const char* kick_under_roll = "X...X...X...X.X.";
// The last bar of a phrase without a roll: the backbeat with a pickup into the next phrase.
constexpr const char* snare_fill = "....X.......X.ox";

// Bass bars: r = root, o = octave up, f = fifth, '.' = nothing.
constexpr const char* offbeat_bass = "..r...r...r...o.";
constexpr const char* rolling_bass = "r..o..r..r.o..r.";
constexpr const char* gallop_bass = "r.r..ro...r..rf.";
constexpr const char* held_bass = "r.........o.....";

// Arpeggio orders over the pad voicing an octave up; 3 is the lowest note an octave higher, '.'
// a rest that lets the last note ring.
constexpr const char* arp_up = "0.2.1.3.0.2.3.1.";
constexpr const char* arp_wave = "0..1..2.3..2.1..";
// Under a melody the arpeggio steps back to a few notes a bar, leaving the lead the room.
constexpr const char* arp_under_lead = "0...2.1...3.2...";

constexpr const char* stab_rhythm = "X.....X.....X.x.";

enum class Fill { none, snare_roll };

// What plays in one 64-row pattern. Patterns with a special shape get extra work in compose().
struct PatternPlan {
    const char* label;
    Progression chords;
    int transpose;
    Groove groove;
    const char* bass;
    bool pads;
    bool stabs;
    const char* arp;
    const Melody* lead;
    std::uint8_t lead_instrument;
    Fill fill;
    bool crash;
};

using synth::instrument_bell;
using synth::instrument_lead;
using synth::instrument_saw_lead;
using synth::instrument_soft_lead;
constexpr int final_lift = 2;  // the final chorus is a whole tone higher

// The arrangement, pattern by pattern.
const PatternPlan pattern_plans[song_pattern_count] = {
    // intro
    {"dawn", main_chords, 0, no_drums, nullptr, true, false, nullptr, &dawn_bells, instrument_bell, Fill::none, false},
    {"arpeggio", main_chords, 0, hats_only, nullptr, true, false, arp_up, nullptr, instrument_lead, Fill::none, true},
    {"kick", main_chords, 0, kick_and_hats, offbeat_bass, true, false, arp_up, nullptr, instrument_lead, Fill::none,
     true},
    {"groove", main_chords, 0, four_to_the_floor, offbeat_bass, true, false, arp_wave, &dawn_bells, instrument_bell,
     Fill::none, true},
    {"theme", main_chords, 0, four_to_the_floor, offbeat_bass, true, false, arp_up, &theme_a, instrument_lead,
     Fill::snare_roll, true},
    {"riser", riser_chords, 0, no_drums, nullptr, true, false, arp_up, nullptr, instrument_lead, Fill::none, true},
    // rotozoomer
    {"drop", main_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_up, &theme_a, instrument_lead,
     Fill::none, true},
    {"drop answer", main_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_up, &theme_answer,
     instrument_lead, Fill::snare_roll, true},
    {"theme B", second_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_wave, &theme_b, instrument_lead,
     Fill::none, true},
    {"theme B answer", second_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_wave, &theme_b_answer,
     instrument_lead, Fill::snare_roll, false},
    {"arpeggio break", main_chords, 0, half_time, offbeat_bass, true, false, arp_wave, nullptr, instrument_lead,
     Fill::snare_roll, true},
    {"theme again", main_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_up, &theme_a, instrument_lead,
     Fill::none, true},
    {"answer again", main_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_up, &theme_answer,
     instrument_lead, Fill::snare_roll, false},
    {"wind-down", main_chords, 0, four_to_the_floor, rolling_bass, true, false, arp_up, &theme_a, instrument_lead,
     Fill::none, true},
    // spinner
    {"floating", floating_chords, 0, no_drums, nullptr, true, false, nullptr, &floating_bells, instrument_bell,
     Fill::none, false},
    {"half-time", floating_chords, 0, half_time, offbeat_bass, true, false, nullptr, &floating_bells, instrument_bell,
     Fill::none, true},
    {"floating lead", floating_chords, 0, half_time, offbeat_bass, true, false, arp_wave, &floating_lead,
     instrument_soft_lead, Fill::none, true},
    {"floating answer", floating_chords, 0, half_time, offbeat_bass, true, false, arp_wave, &floating_lead,
     instrument_soft_lead, Fill::none, false},
    {"climb", floating_chords, 0, four_to_the_floor, offbeat_bass, true, false, arp_up, &floating_bells,
     instrument_bell, Fill::snare_roll, true},
    // still picture
    {"stabs", stab_chords, 0, drive, gallop_bass, false, true, nullptr, nullptr, instrument_lead, Fill::none, true},
    {"stabs and lead", stab_chords, 0, drive, gallop_bass, false, true, arp_up, &stab_lead, instrument_lead, Fill::none,
     true},
    {"breakdown", lake_chords, 0, heartbeat, held_bass, true, false, nullptr, &lake_lead, instrument_soft_lead,
     Fill::snare_roll, true},
    {"stab build", stab_chords, 0, drive, gallop_bass, false, true, arp_up, &stab_lead, instrument_lead,
     Fill::snare_roll, true},
    // tunnel
    {"final drop", main_chords, final_lift, drive, gallop_bass, true, false, arp_up, &final_drop, instrument_saw_lead,
     Fill::none, true},
    {"final answer", main_chords, final_lift, drive, gallop_bass, true, false, arp_up, &final_answer,
     instrument_saw_lead, Fill::snare_roll, true},
    {"final B", second_chords, final_lift, drive, gallop_bass, true, false, arp_wave, &final_b, instrument_saw_lead,
     Fill::none, true},
    {"final B answer", second_chords, final_lift, drive, gallop_bass, true, false, arp_wave, &final_b_answer,
     instrument_saw_lead, Fill::snare_roll, false},
    {"final break", main_chords, final_lift, half_time, offbeat_bass, true, false, arp_wave, nullptr,
     instrument_saw_lead, Fill::snare_roll, true},
    {"last theme", main_chords, final_lift, drive, gallop_bass, true, false, arp_up, &final_last, instrument_saw_lead,
     Fill::snare_roll, true},
    {"ending", ending_chords, final_lift, drive, gallop_bass, true, false, arp_up, &final_ending, instrument_saw_lead,
     Fill::none, true},
};

// Mixing levels (volume column, 0..64) per part. The weight sits in the kick, the bass and the
// sub bass; the arpeggio, the pads and the stabs stay back so that the lead has the middle alone.
constexpr int kick_volume = 34;
constexpr int snare_volume = 32;
constexpr int clap_volume = 15;
constexpr int rim_volume = 26;
constexpr int tom_volume = 40;
constexpr int hat_volume = 18;
constexpr int crash_volume = 24;
constexpr int bass_volume = 36;
constexpr int sub_volume = 16;
constexpr int lead_volume = 31;
constexpr int echo_volume = 13;
constexpr int bell_volume = 34;
constexpr int arp_volume = 13;
constexpr int pad_volume = 22;
constexpr int stab_volume = 17;
constexpr int master_percent = 178;  // overall level, set for -15 LUFS without clipping
constexpr int echo_delay_rows = 3;   // a dotted eighth at this tempo

// The arc of the whole piece: each pattern's level in percent of the full mix. The dawn starts
// low and the intro builds; the rotozoomer's drop is loud, the spinner floats well below it, the
// still picture sits some 4 dB under the final chorus, and the tunnel is the peak.
constexpr int pattern_gain[song_pattern_count] = {
    42,  50,  60,  70,  80, 84,            // intro
    96,  96,  90,  92,  78, 96,  96,  90,  // rotozoomer
    58,  64,  68,  70,  78,                // spinner
    72,  72,  56,  76,                     // still picture
    100, 100, 100, 100, 88, 100, 100,      // tunnel
};

// Per section, which drums play: the still picture and the tunnel kick with the deep kick, the
// spinner's half-time grooves keep their backbeat on the rim, and the loudest grooves layer a
// clap on the snare's strong hits.
struct Kit {
    std::uint8_t kick;
    bool rim_backbeat;
    bool clap;
};
Kit kit_of(int pattern) {
    if (pattern >= 23) return {synth::instrument_deep_kick, false, true};
    if (pattern >= 19) return {synth::instrument_deep_kick, false, false};
    if (pattern >= 14) return {synth::instrument_kick, pattern <= 17, false};
    if (pattern == 8 || pattern == 9 || pattern == 11 || pattern == 12) return {synth::instrument_kick, false, true};
    return {synth::instrument_kick, false, false};
}

// The dawn, the spinner's floating start and the lake's breakdown have the warm pad.
std::uint8_t pad_of(int pattern) {
    return pattern == 0 || pattern == 14 || pattern == 15 || pattern == 21 ? synth::instrument_warm_pad
                                                                           : synth::instrument_pad;
}

// Hats and lead notes vary their weight within each beat, as a player's hand does.
constexpr int hat_weight[4] = {100, 72, 88, 64};
constexpr int lead_weight[4] = {100, 84, 92, 80};

constexpr std::uint8_t effect_porta_up = 0x01;
constexpr std::uint8_t effect_porta_down = 0x02;
constexpr std::uint8_t effect_tone_porta = 0x03;
constexpr std::uint8_t effect_vibrato = 0x04;
constexpr std::uint8_t effect_panning = 0x08;
constexpr std::uint8_t effect_volume_slide = 0x0A;
constexpr std::uint8_t lead_pan = synth::lead_panning;  // also the lead sample's own, kept on glides
constexpr std::uint8_t echo_pan = 0xC8;
constexpr std::uint8_t pad_pans[3] = {0x30, 0x80, 0xD0};
constexpr std::uint8_t arp_pans[2] = {0x48, 0xB8};  // the arpeggio steps from side to side

int level(char c) {
    switch (c) {
        case 'X': return 64;
        case 'x': return 50;
        case 'o': return 36;
        case '-': return 22;
        case 'H': return 56;
        case 'h': return 36;
        default: return 0;
    }
}

// The bar's words, split at white space. (Split by hand: a string stream
// would bring the whole of the C++ streams and locales into the web page,
// which makes this module as it loads.)
std::vector<std::string> tokens(const char* bar) {
    std::vector<std::string> out;
    std::string t;
    for (const char* c = bar;; ++c) {
        if (*c != '\0' && std::isspace(static_cast<unsigned char>(*c)) == 0) {
            t += *c;
            continue;
        }
        if (!t.empty()) out.push_back(t);
        t.clear();
        if (*c == '\0') break;
    }
    if (out.size() != rows_per_bar) throw std::logic_error(std::string("melody bar is not 16 rows: ") + bar);
    return out;
}

class Composer {
public:
    explicit Composer(xm::Module& module) : module_(module) {}

    void put(int pattern, int row, int channel, std::uint8_t note, std::uint8_t instrument, int volume,
             std::uint8_t effect = 0, std::uint8_t param = 0) {
        xm::Cell& c = module_.patterns.at(static_cast<std::size_t>(pattern)).at(row, channel);
        c.note = note;
        c.instrument = note == xm::key_off ? 0 : instrument;
        const int gain = pattern_gain[static_cast<std::size_t>(pattern)];
        c.volume = note == xm::key_off
                       ? 0
                       : static_cast<std::uint8_t>(0x10 + std::clamp(volume * master_percent * gain / 10000, 0, 64));
        c.effect = effect;
        c.param = param;
    }

    void drum_bar(int pattern, int bar, const char* line, int channel, std::uint8_t instrument, int scale) {
        if (line == nullptr) return;
        for (int i = 0; i < rows_per_bar; ++i) {
            const char c = line[i];
            if (c == '.') continue;
            std::uint8_t ins = instrument;
            if (c == 'H' || c == 'h') ins = synth::instrument_open_hat;
            const int weight = channel == hat_channel ? hat_weight[i % 4] : 100;
            put(pattern, bar * rows_per_bar + i, channel, note("C-4"), ins, level(c) * scale * weight / 6400);
            if (channel == snare_channel && c == 'X' && kit_of(pattern).clap)
                put(pattern, bar * rows_per_bar + i, perc_channel, note("C-4"), synth::instrument_clap, clap_volume);
        }
    }

    void drums(int pattern, const Groove& g, int first_bar, int bars, Fill fill) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const bool last = bar == first_bar + bars - 1;
            const bool roll = last && fill == Fill::snare_roll;
            const char* snare = g.snare && last && bars == 4 ? snare_fill : g.snare;
            const Kit kit = kit_of(pattern);
            // The deep kick carries more low end than the short one and is set lower to match.
            const int kick_level = kit.kick == synth::instrument_deep_kick ? kick_volume * 4 / 5 : kick_volume;
            drum_bar(pattern, bar, roll && g.kick ? kick_under_roll : g.kick, kick_channel, kit.kick, kick_level);
            if (kit.rim_backbeat && !roll)
                drum_bar(pattern, bar, snare, perc_channel, synth::instrument_rim, rim_volume);
            else
                drum_bar(pattern, bar, roll ? snare_roll : snare, snare_channel, synth::instrument_snare, snare_volume);
            // The hats rest under a roll, and answer on the odd bars.
            if (!roll)
                drum_bar(pattern, bar, bar % 2 == 1 ? g.hats_answer : g.hats, hat_channel, synth::instrument_closed_hat,
                         hat_volume);
        }
    }

    void bass(int pattern, const Progression& p, int transpose, const char* line, int first_bar, int bars) {
        if (line == nullptr) return;
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const int root = p[static_cast<std::size_t>(bar)].root + transpose;
            for (int i = 0; i < rows_per_bar; ++i) {
                int n = 0;
                switch (line[i]) {
                    case 'r': n = root; break;
                    case 'o': n = root + 12; break;
                    case 'f': n = root + 7; break;
                    default: continue;
                }
                put(pattern, bar * rows_per_bar + i, bass_channel, static_cast<std::uint8_t>(n), synth::instrument_bass,
                    bass_volume);
                // The sub bass holds the root under each half bar where the bass strikes it.
                if ((i == 0 || i == 8 || (line[0] == '.' && i == 2)) && line[i] == 'r')
                    put(pattern, bar * rows_per_bar + i, sub_channel, static_cast<std::uint8_t>(root),
                        synth::instrument_sub_bass, sub_volume);
            }
        }
    }

    // Pad voices hold across bars and are struck again only where their note changes.
    void pads(int pattern, const Progression& p, int transpose, int first_bar, int bars) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (int v = 0; v < 3; ++v) {
                const int n = p[static_cast<std::size_t>(bar)].pad[static_cast<std::size_t>(v)] + transpose;
                if (pad_sounding_[v] == n) continue;
                put(pattern, bar * rows_per_bar, pad_channel_1 + v, static_cast<std::uint8_t>(n), pad_of(pattern),
                    pad_volume, effect_panning, pad_pans[v]);
                pad_sounding_[v] = n;
            }
    }

    void release_pads(int pattern, int row) {
        for (int v = 0; v < 3; ++v) {
            if (pad_sounding_[v] == 0) continue;
            put(pattern, row, pad_channel_1 + v, xm::key_off, 0, 0);
            pad_sounding_[v] = 0;
        }
    }

    void stabs(int pattern, const Progression& p, int transpose, int first_bar, int bars) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (int i = 0; i < rows_per_bar; ++i) {
                const int lvl = level(stab_rhythm[i]);
                if (lvl == 0) continue;
                for (int v = 0; v < 3; ++v) {
                    const int n = p[static_cast<std::size_t>(bar)].pad[static_cast<std::size_t>(v)] + 12 + transpose;
                    put(pattern, bar * rows_per_bar + i, pad_channel_1 + v, static_cast<std::uint8_t>(n),
                        synth::instrument_stab, stab_volume * lvl / 64, effect_panning, pad_pans[v]);
                }
            }
        for (int& n : pad_sounding_) n = 0;  // the pad voices have been taken over
    }

    void arpeggio(int pattern, const Progression& p, int transpose, const char* order, int first_bar, int bars,
                  int volume = arp_volume) {
        if (order == nullptr) return;
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const auto& voicing = p[static_cast<std::size_t>(bar)].pad;
            for (int i = 0; i < rows_per_bar; ++i) {
                if (order[i] == '.') continue;
                const int k = order[i] - '0';
                const int n = (k == 3 ? voicing[0] + 12 : voicing[static_cast<std::size_t>(k)]) + 12 + transpose;
                const int accent = i % 4 == 0 ? 8 : 0;
                put(pattern, bar * rows_per_bar + i, arp_channel, static_cast<std::uint8_t>(n), synth::instrument_arp,
                    volume + accent, effect_panning, arp_pans[(i / 2) % 2]);
            }
        }
    }

    // A melody with its echo: the same notes three rows later, softer and on the other side. The
    // lead glides into a neighbouring note that follows closely (the instrument number on that
    // note resets the panning to the sample's own, which is the lead's place), and a note held
    // for six rows or more gets a vibrato that sets in after three; the bell is struck plainly.
    void melody(int pattern, const Melody& m, int transpose, std::uint8_t instrument, int first_bar, int bars) {
        const bool lead = instrument != synth::instrument_bell;
        const int volume = lead ? lead_volume : bell_volume;
        const int rows = pattern_rows(pattern);
        // Every token of the phrase in order, so that a note knows its neighbours across bars.
        std::vector<std::string> line;
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (const std::string& t : tokens(m[static_cast<std::size_t>(bar)])) line.push_back(t);
        int previous_note = 0, previous_row = -100;
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            const std::string& t = line[static_cast<std::size_t>(i)];
            if (t == "...") continue;
            const int row = first_bar * rows_per_bar + i;
            const bool off = t == "===";
            const std::uint8_t n = off ? xm::key_off : static_cast<std::uint8_t>(note(t.c_str()) + transpose);
            int held = 1;
            while (i + held < static_cast<int>(line.size()) && line[static_cast<std::size_t>(i + held)] == "...")
                ++held;
            const bool glide =
                lead && !off && row - previous_row <= 2 && previous_note != 0 && std::abs(n - previous_note) <= 2;
            const std::uint8_t effect = glide ? effect_tone_porta : effect_panning;
            const std::uint8_t param = glide ? 0x0C : lead_pan;
            put(pattern, row, lead_channel, n, instrument, volume * lead_weight[row % 4] / 100, effect, param);
            // Only notes that ring long enough get an echo; on quick notes it would only smear.
            if (row + echo_delay_rows < rows && (off || held >= 3))
                put(pattern, row + echo_delay_rows, echo_channel, n, instrument, echo_volume * volume / lead_volume,
                    effect_panning, echo_pan);
            if (lead && !off && held >= 6)
                for (int k = 3; k < held && row + k < rows; ++k)
                    effect_only(pattern, row + k, lead_channel, effect_vibrato, k == 3 ? 0x54 : 0x00);
            previous_note = off ? 0 : n;
            previous_row = row;
        }
    }

    // An effect on a row where the channel plays no new note.
    void effect_only(int pattern, int row, int channel, std::uint8_t effect, std::uint8_t param) {
        xm::Cell& c = module_.patterns.at(static_cast<std::size_t>(pattern)).at(row, channel);
        if (c.note != 0 || c.effect != 0) return;
        c.effect = effect;
        c.param = param;
    }

    // Pad voices slide down in volume, a little on every third row from `row` for `rows` rows.
    void fade_pads(int pattern, int row, int rows) {
        for (int r = row; r < row + rows; r += 3)
            for (int v = 0; v < 3; ++v) effect_only(pattern, r, pad_channel_1 + v, effect_volume_slide, 0x01);
    }

    // Toms falling over the last rows before `end`, one every other row: a fill into what follows.
    void tom_fill(int pattern, int end) {
        const char* notes[4] = {"G-4", "E-4", "C-4", "A-3"};
        for (int k = 0; k < 4; ++k)
            put(pattern, end - 8 + 2 * k, perc_channel, note(notes[k]), synth::instrument_tom, tom_volume - 4 + 3 * k);
    }

    void crash(int pattern, int row, int volume = crash_volume) {
        put(pattern, row, crash_channel, note("C-4"), synth::instrument_crash, volume);
    }

private:
    xm::Module& module_;
    int pad_sounding_[3] = {0, 0, 0};
};

}  // namespace

const Section& section_of(Scene scene) {
    for (const Section& s : sections)
        if (s.scene == scene) return s;
    throw std::invalid_argument("unknown scene");
}

const char* scene_name(Scene scene) { return section_of(scene).name; }

xm::Module compose(bool with_sync) {
    xm::Module m;
    m.name = "vexalun4";
    m.channels = song_channel_count;
    m.default_speed = song_speed;
    m.default_tempo = song_tempo;
    m.restart_position = 0;  // the show's next cycle starts on the intro again
    for (int p = 0; p < song_pattern_count; ++p) {
        m.patterns.emplace_back(pattern_rows(p), song_channel_count);
        m.orders.push_back(static_cast<std::uint8_t>(p));
    }
    m.instruments = synth::make_instruments();

    Composer c(m);
    for (int p = 0; p < song_pattern_count; ++p) {
        const PatternPlan& plan = pattern_plans[p];
        const int bars = pattern_rows(p) / rows_per_bar;
        const int t = plan.transpose;
        int lead_bars = bars;
        int groove_bars = bars;
        if (p == 13) groove_bars = lead_bars = 2;                      // wind-down: the band stops halfway
        if (p == song_pattern_count - 1) groove_bars = lead_bars = 2;  // ending: the last half is one chord

        c.drums(p, plan.groove, 0, groove_bars, plan.fill);
        c.bass(p, plan.chords, t, plan.bass, 0, groove_bars);
        if (plan.pads) c.pads(p, plan.chords, t, 0, bars);
        if (plan.stabs) c.stabs(p, plan.chords, t, 0, bars);
        const char* arp = plan.arp != nullptr && plan.lead != nullptr && plan.lead_instrument != synth::instrument_bell
                              ? arp_under_lead
                              : plan.arp;
        c.arpeggio(p, plan.chords, t, arp, 0, groove_bars, p >= 1 && p <= 2 ? arp_volume - 4 : arp_volume);
        if (plan.lead) c.melody(p, *plan.lead, t, plan.lead_instrument, 0, lead_bars);
        if (plan.crash) c.crash(p, 0);
    }

    // Riser: a snare build from eighths to sixteenths over a kick on every beat of the last bar.
    for (int i = 0; i < 32; ++i) {
        const bool sixteenths = i >= 16;
        if (!sixteenths && i % 2 == 1) continue;
        c.put(intro_riser_pattern, i, snare_channel, note("C-4"), synth::instrument_snare, 20 + i * snare_volume / 40);
    }
    for (int i = 16; i < 32; i += 4)
        c.put(intro_riser_pattern, i, kick_channel, note("C-4"), synth::instrument_kick, kick_volume);
    // and in its last bar each arpeggio note bends upward in the rest after it.
    for (int i = 16; i < 32; ++i) c.effect_only(intro_riser_pattern, i, arp_channel, effect_porta_up, 0x06);

    // Toms lead into the logo's zoom, the theme's return, the still picture, the tunnel and the
    // final chorus's last theme.
    c.tom_fill(intro_riser_pattern, 32);
    for (int p : {10, 18, 22, 27}) c.tom_fill(p, 64);

    // The spinner's swing starts on a crash halfway through the half-time groove.
    c.crash(15, 32);

    // Wind-down: a crash as the drums stop, the lead holds on while the picture fades to black.
    c.crash(13, 32, crash_volume + 8);
    c.put(13, 32, kick_channel, note("C-4"), synth::instrument_kick, kick_volume);
    c.put(13, 32, lead_channel, note("A-5"), synth::instrument_lead, lead_volume, effect_panning, lead_pan);
    c.put(13, 35, echo_channel, note("A-5"), synth::instrument_lead, echo_volume, effect_panning, echo_pan);
    c.put(13, 56, lead_channel, xm::key_off, 0, 0);
    c.put(13, 59, echo_channel, xm::key_off, 0, 0);
    c.fade_pads(13, 44, 16);
    c.release_pads(13, 60);

    // Ending: the last chord struck once with the deep kick, the sub and a crash, the bass diving
    // as it dies, the lead holding with vibrato, the pads sliding down; the sound dies away within
    // the last beat of the song, as the tunnel cuts to black, before the intro's quiet pads.
    const int last = song_pattern_count - 1;
    constexpr int last_hit_row = 32;
    const std::uint8_t root = static_cast<std::uint8_t>(note("A-2") + final_lift);
    const std::uint8_t top = static_cast<std::uint8_t>(note("A-5") + final_lift);
    c.crash(last, last_hit_row, crash_volume + 6);
    c.put(last, last_hit_row, kick_channel, note("C-4"), synth::instrument_deep_kick, kick_volume);
    c.put(last, last_hit_row, sub_channel, root, synth::instrument_sub_bass, sub_volume);
    c.put(last, last_hit_row, bass_channel, root, synth::instrument_bass, bass_volume);
    for (int r = last_hit_row + 1; r < last_hit_row + 8; ++r)
        c.effect_only(last, r, bass_channel, effect_porta_down, 0x03);
    c.put(last, last_hit_row, lead_channel, top, synth::instrument_saw_lead, lead_volume, effect_panning, lead_pan);
    for (int r = last_hit_row + 3; r < last_hit_row + 22; ++r)
        c.effect_only(last, r, lead_channel, effect_vibrato, 0x54);
    c.put(last, last_hit_row + echo_delay_rows, echo_channel, top, synth::instrument_saw_lead, echo_volume,
          effect_panning, echo_pan);
    for (int r = last_hit_row + 6; r < last_hit_row + 22; r += 2)
        c.effect_only(last, r, lead_channel, effect_volume_slide, 0x02);
    c.put(last, last_hit_row + 22, lead_channel, xm::key_off, 0, 0);
    c.put(last, last_hit_row + 22 + echo_delay_rows, echo_channel, xm::key_off, 0, 0);
    c.fade_pads(last, last_hit_row + 6, 22);
    c.release_pads(last, last_hit_row + 28);

    if (with_sync)
        for (const PlacedCue& cue : placed_cues()) {
            xm::Cell& cell = m.patterns.at(static_cast<std::size_t>(cue.pattern)).at(cue.row, sync_channel);
            cell.effect = xm::effect_sync;
            cell.param = cue.value;
        }
    return m;
}

}  // namespace music
