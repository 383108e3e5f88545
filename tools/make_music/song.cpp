#include "song.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "choreography.hpp"
#include "synth.hpp"

namespace music {
namespace {

// Note names as a tracker shows them: "C-4", "G#5"; C-4 is note 49.
constexpr std::uint8_t note(const char* s) {
    constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int n = kSemitone[s[0] - 'A'] + (s[1] == '#' ? 1 : 0);
    return static_cast<std::uint8_t>((s[2] - '0') * 12 + n + 1);
}

struct Chord {
    std::uint8_t root;                // bass note, octave 2
    std::array<std::uint8_t, 3> pad;  // voicing around middle C, close to its neighbours
};

constexpr Chord kAm{note("A-2"), {note("A-3"), note("C-4"), note("E-4")}};
constexpr Chord kF{note("F-2"), {note("A-3"), note("C-4"), note("F-4")}};
constexpr Chord kC{note("C-3"), {note("G-3"), note("C-4"), note("E-4")}};
constexpr Chord kG{note("G-2"), {note("G-3"), note("B-3"), note("D-4")}};
constexpr Chord kEm{note("E-2"), {note("G-3"), note("B-3"), note("E-4")}};
constexpr Chord kDm{note("D-2"), {note("A-3"), note("D-4"), note("F-4")}};
constexpr Chord kE{note("E-2"), {note("G#3"), note("B-3"), note("E-4")}};
constexpr Chord kBb{note("A#2"), {note("A#3"), note("D-4"), note("F-4")}};

using Progression = std::array<Chord, 4>;  // one chord per bar of a 64-row pattern
constexpr Progression kMain{kAm, kF, kC, kG};
constexpr Progression kSecond{kF, kG, kEm, kAm};
constexpr Progression kFloating{kDm, kAm, kF, kE};
constexpr Progression kStabs{kAm, kAm, kF, kG};
constexpr Progression kRiser{kF, kG, kF, kG};
constexpr Progression kLake{kF, kC, kBb, kG};     // the breakdown's turn to the major, with a flat seventh
constexpr Progression kEnding{kF, kG, kAm, kAm};  // the last two bars are one chord, struck and left to ring

// Melodies, one string per bar of 16 rows: a note, "..." to hold, "===" for key off.
using Melody = std::array<const char*, 4>;

constexpr Melody kThemeA{
    "A-5 ... ... C-6 ... ... E-6 ... D-6 ... C-6 ... B-5 ... C-6 ...",
    "A-5 ... ... ... ... ... F-5 ... A-5 ... C-6 ... A-5 ... ... ...",
    "G-5 ... ... C-6 ... ... E-6 ... G-6 ... E-6 ... D-6 ... C-6 ...",
    "D-6 ... ... ... B-5 ... ... ... G-5 ... ... ... B-5 ... D-6 ...",
};
constexpr Melody kThemeAnswer{
    "A-5 ... ... C-6 ... ... E-6 ... D-6 ... C-6 ... B-5 ... C-6 ...",
    "A-5 ... ... ... ... ... F-5 ... A-5 ... C-6 ... F-6 ... E-6 ...",
    "E-6 ... ... G-6 ... ... E-6 ... C-6 ... ... ... D-6 ... E-6 ...",
    "D-6 ... ... ... ... ... ... ... === ... G-5 ... A-5 ... B-5 ...",
};
constexpr Melody kThemeB{
    "C-6 ... A-5 ... C-6 ... F-6 ... E-6 ... C-6 ... A-5 ... C-6 ...",
    "D-6 ... B-5 ... D-6 ... G-6 ... F-6 ... D-6 ... B-5 ... D-6 ...",
    "E-6 ... ... B-5 ... ... G-5 ... B-5 ... E-6 ... D-6 ... B-5 ...",
    "C-6 ... ... ... B-5 ... ... ... A-5 ... ... ... ... ... === ...",
};
constexpr Melody kThemeBAnswer{
    "C-6 ... A-5 ... C-6 ... F-6 ... E-6 ... C-6 ... A-5 ... C-6 ...",
    "D-6 ... B-5 ... D-6 ... G-6 ... A-6 ... G-6 ... F-6 ... D-6 ...",
    "E-6 ... ... G-6 ... ... B-6 ... A-6 ... G-6 ... E-6 ... D-6 ...",
    "E-6 ... ... ... ... ... ... ... ... ... ... ... === ... ... ...",
};
constexpr Melody kDawnBells{
    "E-5 ... ... ... ... ... ... ... A-5 ... ... ... ... ... ... ...",
    "C-6 ... ... ... B-5 ... ... ... A-5 ... ... ... ... ... ... ...",
    "G-5 ... ... ... ... ... ... ... C-6 ... ... ... E-6 ... ... ...",
    "D-6 ... ... ... ... ... ... ... B-5 ... ... ... ... ... ... ...",
};
constexpr Melody kFloatingBells{
    "F-5 ... ... ... A-5 ... ... ... D-6 ... ... ... C-6 ... ... ...",
    "E-5 ... ... ... A-5 ... ... ... C-6 ... ... ... B-5 ... ... ...",
    "A-5 ... ... ... C-6 ... ... ... F-6 ... ... ... E-6 ... ... ...",
    "G#5 ... ... ... B-5 ... ... ... E-6 ... ... ... D-6 ... ... ...",
};
constexpr Melody kFloatingLead{
    "D-6 ... ... ... ... ... E-6 ... F-6 ... ... ... E-6 ... D-6 ...",
    "C-6 ... ... ... ... ... ... ... A-5 ... B-5 ... C-6 ... E-6 ...",
    "F-6 ... ... ... ... ... E-6 ... D-6 ... ... ... C-6 ... A-5 ...",
    "B-5 ... ... ... ... ... ... ... G#5 ... ... ... === ... ... ...",
};
constexpr Melody kStabLead{
    "E-6 ... ... ... ... ... C-6 ... ... ... ... ... A-5 ... ... ...",
    "E-6 ... ... ... ... ... C-6 ... ... ... ... ... B-5 ... C-6 ...",
    "A-6 ... ... ... ... ... F-6 ... ... ... ... ... C-6 ... ... ...",
    "B-6 ... ... ... ... ... G-6 ... ... ... ... ... D-6 ... ... ...",
};

// The breakdown: the lead alone, low and slow, gliding between close notes.
constexpr Melody kLakeLead{
    "C-6 ... ... ... ... ... A-5 ... ... ... ... ... F-5 ... G-5 ...",
    "E-5 ... ... ... ... ... ... ... ... ... G-5 ... C-6 ... D-6 ...",
    "D-6 ... ... ... ... ... C-6 ... ... ... A#5 ... ... ... A-5 ...",
    "B-5 ... ... ... ... ... ... ... D-6 ... ... ... === ... ... ...",
};

// The final chorus's own lines, a counter-melody an octave under the themes, played a whole tone
// up with the rest of the tunnel's music.
constexpr Melody kFinalDrop{
    "A-4 ... ... ... C-5 ... ... ... E-5 ... ... ... A-5 ... G-5 ...",
    "F-5 ... ... ... ... ... E-5 ... C-5 ... ... ... A-4 ... C-5 ...",
    "E-5 ... ... ... G-5 ... ... ... C-6 ... ... ... B-5 ... G-5 ...",
    "D-5 ... ... ... ... ... ... ... B-4 ... ... ... D-5 ... G-5 ...",
};
constexpr Melody kFinalAnswer{
    "A-5 ... ... ... G-5 ... E-5 ... ... ... D-5 ... E-5 ... ... ...",
    "C-5 ... ... ... A-4 ... ... ... F-5 ... ... ... E-5 ... C-5 ...",
    "G-5 ... ... ... ... ... ... ... E-5 ... G-5 ... C-6 ... ... ...",
    "B-5 ... ... ... A-5 ... G-5 ... D-5 ... ... ... === ... ... ...",
};
constexpr Melody kFinalB{
    "C-5 ... ... F-5 ... ... A-5 ... ... ... G-5 ... F-5 ... ... ...",
    "D-5 ... ... G-5 ... ... B-5 ... ... ... A-5 ... G-5 ... ... ...",
    "E-5 ... ... ... ... ... B-5 ... ... ... G-5 ... E-5 ... ... ...",
    "A-5 ... ... ... ... ... ... ... C-6 ... ... ... B-5 ... A-5 ...",
};
constexpr Melody kFinalBAnswer{
    "F-5 ... ... ... A-5 ... C-6 ... ... ... A-5 ... F-5 ... ... ...",
    "G-5 ... ... ... B-5 ... D-6 ... ... ... B-5 ... G-5 ... ... ...",
    "B-5 ... ... ... ... ... G-5 ... E-5 ... ... ... G-5 ... B-5 ...",
    "C-6 ... ... ... ... ... ... ... ... ... ... ... === ... ... ...",
};
constexpr Melody kFinalLast{
    "E-5 ... A-5 ... ... ... C-6 ... ... ... B-5 ... A-5 ... E-5 ...",
    "F-5 ... ... ... A-5 ... ... ... C-6 ... ... ... A-5 ... F-5 ...",
    "G-5 ... ... ... C-6 ... ... ... E-6 ... ... ... D-6 ... C-6 ...",
    "D-6 ... ... ... ... ... ... ... B-5 ... ... ... G-5 ... B-5 ...",
};
// Two bars lead into the last chord, which is struck on its own.
constexpr Melody kFinalEnding{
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
constexpr Groove kNoDrums{nullptr, nullptr, nullptr, nullptr};
constexpr Groove kHatsOnly{nullptr, nullptr, "..o...o...o...o.", "..o...o...o.-.o."};
constexpr Groove kKickAndHats{"X...X...X...X...", nullptr, "..H...H...H...H.", "..H...H...H.-.H-"};
constexpr Groove kFourToTheFloor{"X...X...X...X...", "....X.......X...", "-.H...H.-.H...H.", "-.H...H.-.H.-.Hh"};
constexpr Groove kHalfTime{"X.........X.....", "........X.......", "o...o.o.o...o...", "o...o...o.o.o-o-"};
constexpr Groove kHeartbeat{"o.........-.....", nullptr, "........-.......", "....-.......-..."};
constexpr Groove kDrive{"X...X...X...X..o", "....X.......X...", "-.H...H.-.H...H.", "-.H...H.-.H.-oHh"};

constexpr const char* kSnareRoll = "o.o.o.x.x.xxxxXX";
constexpr const char* kKickUnderRoll = "X...X...X...X.X.";
// The last bar of a phrase without a roll: the backbeat with a pickup into the next phrase.
constexpr const char* kSnareFill = "....X.......X.ox";

// Bass bars: r = root, o = octave up, f = fifth, '.' = nothing.
constexpr const char* kOffbeatBass = "..r...r...r...o.";
constexpr const char* kRollingBass = "r..o..r..r.o..r.";
constexpr const char* kGallopBass = "r.r..ro...r..rf.";
constexpr const char* kHeldBass = "r.........o.....";

// Arpeggio orders over the pad voicing an octave up; 3 is the lowest note an octave higher, '.'
// a rest that lets the last note ring.
constexpr const char* kArpUp = "0.2.1.3.0.2.3.1.";
constexpr const char* kArpWave = "0..1..2.3..2.1..";
// Under a melody the arpeggio steps back to a few notes a bar, leaving the lead the room.
constexpr const char* kArpUnderLead = "0...2.1...3.2...";

constexpr const char* kStabRhythm = "X.....X.....X.x.";

enum class Fill { None, SnareRoll };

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

using synth::kBell;
using synth::kLead;
using synth::kSawLead;
using synth::kSoftLead;
constexpr int kUp = 2;  // the final chorus is a whole tone higher

// The arrangement, pattern by pattern.
const PatternPlan kPlan[kPatternCount] = {
    // intro
    {"dawn", kMain, 0, kNoDrums, nullptr, true, false, nullptr, &kDawnBells, kBell, Fill::None, false},
    {"arpeggio", kMain, 0, kHatsOnly, nullptr, true, false, kArpUp, nullptr, kLead, Fill::None, true},
    {"kick", kMain, 0, kKickAndHats, kOffbeatBass, true, false, kArpUp, nullptr, kLead, Fill::None, true},
    {"groove", kMain, 0, kFourToTheFloor, kOffbeatBass, true, false, kArpWave, &kDawnBells, kBell, Fill::None, true},
    {"theme", kMain, 0, kFourToTheFloor, kOffbeatBass, true, false, kArpUp, &kThemeA, kLead, Fill::SnareRoll, true},
    {"riser", kRiser, 0, kNoDrums, nullptr, true, false, kArpUp, nullptr, kLead, Fill::None, true},
    // rotozoomer
    {"drop", kMain, 0, kFourToTheFloor, kRollingBass, true, false, kArpUp, &kThemeA, kLead, Fill::None, true},
    {"drop answer", kMain, 0, kFourToTheFloor, kRollingBass, true, false, kArpUp, &kThemeAnswer, kLead, Fill::SnareRoll,
     true},
    {"theme B", kSecond, 0, kFourToTheFloor, kRollingBass, true, false, kArpWave, &kThemeB, kLead, Fill::None, true},
    {"theme B answer", kSecond, 0, kFourToTheFloor, kRollingBass, true, false, kArpWave, &kThemeBAnswer, kLead,
     Fill::SnareRoll, false},
    {"arpeggio break", kMain, 0, kHalfTime, kOffbeatBass, true, false, kArpWave, nullptr, kLead, Fill::SnareRoll, true},
    {"theme again", kMain, 0, kFourToTheFloor, kRollingBass, true, false, kArpUp, &kThemeA, kLead, Fill::None, true},
    {"answer again", kMain, 0, kFourToTheFloor, kRollingBass, true, false, kArpUp, &kThemeAnswer, kLead,
     Fill::SnareRoll, false},
    {"wind-down", kMain, 0, kFourToTheFloor, kRollingBass, true, false, kArpUp, &kThemeA, kLead, Fill::None, true},
    // spinner
    {"floating", kFloating, 0, kNoDrums, nullptr, true, false, nullptr, &kFloatingBells, kBell, Fill::None, false},
    {"half-time", kFloating, 0, kHalfTime, kOffbeatBass, true, false, nullptr, &kFloatingBells, kBell, Fill::None,
     true},
    {"floating lead", kFloating, 0, kHalfTime, kOffbeatBass, true, false, kArpWave, &kFloatingLead, kSoftLead,
     Fill::None, true},
    {"floating answer", kFloating, 0, kHalfTime, kOffbeatBass, true, false, kArpWave, &kFloatingLead, kSoftLead,
     Fill::None, false},
    {"climb", kFloating, 0, kFourToTheFloor, kOffbeatBass, true, false, kArpUp, &kFloatingBells, kBell, Fill::SnareRoll,
     true},
    // still picture
    {"stabs", kStabs, 0, kDrive, kGallopBass, false, true, nullptr, nullptr, kLead, Fill::None, true},
    {"stabs and lead", kStabs, 0, kDrive, kGallopBass, false, true, kArpUp, &kStabLead, kLead, Fill::None, true},
    {"breakdown", kLake, 0, kHeartbeat, kHeldBass, true, false, nullptr, &kLakeLead, kSoftLead, Fill::SnareRoll, true},
    {"stab build", kStabs, 0, kDrive, kGallopBass, false, true, kArpUp, &kStabLead, kLead, Fill::SnareRoll, true},
    // tunnel
    {"final drop", kMain, kUp, kDrive, kGallopBass, true, false, kArpUp, &kFinalDrop, kSawLead, Fill::None, true},
    {"final answer", kMain, kUp, kDrive, kGallopBass, true, false, kArpUp, &kFinalAnswer, kSawLead, Fill::SnareRoll,
     true},
    {"final B", kSecond, kUp, kDrive, kGallopBass, true, false, kArpWave, &kFinalB, kSawLead, Fill::None, true},
    {"final B answer", kSecond, kUp, kDrive, kGallopBass, true, false, kArpWave, &kFinalBAnswer, kSawLead,
     Fill::SnareRoll, false},
    {"final break", kMain, kUp, kHalfTime, kOffbeatBass, true, false, kArpWave, nullptr, kSawLead, Fill::SnareRoll,
     true},
    {"last theme", kMain, kUp, kDrive, kGallopBass, true, false, kArpUp, &kFinalLast, kSawLead, Fill::SnareRoll, true},
    {"ending", kEnding, kUp, kDrive, kGallopBass, true, false, kArpUp, &kFinalEnding, kSawLead, Fill::None, true},
};

// Mixing levels (volume column, 0..64) per part. The weight sits in the kick, the bass and the
// sub bass; the arpeggio, the pads and the stabs stay back so that the lead has the middle alone.
constexpr int kKickLevel = 34;
constexpr int kSnareLevel = 32;
constexpr int kClapLevel = 15;
constexpr int kRimLevel = 26;
constexpr int kTomLevel = 40;
constexpr int kHatLevel = 18;
constexpr int kCrashLevel = 24;
constexpr int kBassLevel = 36;
constexpr int kSubLevel = 16;
constexpr int kLeadLevel = 31;
constexpr int kEchoLevel = 13;
constexpr int kBellLevel = 34;
constexpr int kArpLevel = 13;
constexpr int kPadLevel = 22;
constexpr int kStabLevel = 17;
constexpr int kMasterPercent = 178;  // overall level, set for -15 LUFS without clipping
constexpr int kEchoDelayRows = 3;    // a dotted eighth at this tempo

// The arc of the whole piece: each pattern's level in percent of the full mix. The dawn starts
// low and the intro builds; the rotozoomer's drop is loud, the spinner floats well below it, the
// still picture sits some 4 dB under the final chorus, and the tunnel is the peak.
constexpr int kPatternGain[kPatternCount] = {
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
    if (pattern >= 23) return {synth::kDeepKick, false, true};
    if (pattern >= 19) return {synth::kDeepKick, false, false};
    if (pattern >= 14) return {synth::kKick, pattern <= 17, false};
    if (pattern == 8 || pattern == 9 || pattern == 11 || pattern == 12) return {synth::kKick, false, true};
    return {synth::kKick, false, false};
}

// The dawn, the spinner's floating start and the lake's breakdown have the warm pad.
std::uint8_t pad_of(int pattern) {
    return pattern == 0 || pattern == 14 || pattern == 15 || pattern == 21 ? synth::kWarmPad : synth::kPad;
}

// Hats and lead notes vary their weight within each beat, as a player's hand does.
constexpr int kHatWeight[4] = {100, 72, 88, 64};
constexpr int kLeadWeight[4] = {100, 84, 92, 80};

constexpr std::uint8_t kEffectPortaUp = 0x01;
constexpr std::uint8_t kEffectPortaDown = 0x02;
constexpr std::uint8_t kEffectTonePorta = 0x03;
constexpr std::uint8_t kEffectVibrato = 0x04;
constexpr std::uint8_t kEffectPanning = 0x08;
constexpr std::uint8_t kEffectVolumeSlide = 0x0A;
constexpr std::uint8_t kLeadPan = synth::kLeadPanning;  // also the lead sample's own, kept on glides
constexpr std::uint8_t kEchoPan = 0xC8;
constexpr std::uint8_t kPadPans[3] = {0x30, 0x80, 0xD0};
constexpr std::uint8_t kArpPans[2] = {0x48, 0xB8};  // the arpeggio steps from side to side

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
    if (out.size() != kRowsPerBar) throw std::logic_error(std::string("melody bar is not 16 rows: ") + bar);
    return out;
}

class Composer {
public:
    explicit Composer(xm::Module& module) : module_(module) {}

    void put(int pattern, int row, int channel, std::uint8_t note, std::uint8_t instrument, int volume,
             std::uint8_t effect = 0, std::uint8_t param = 0) {
        xm::Cell& c = module_.patterns.at(static_cast<std::size_t>(pattern)).at(row, channel);
        c.note = note;
        c.instrument = note == xm::kKeyOff ? 0 : instrument;
        const int gain = kPatternGain[static_cast<std::size_t>(pattern)];
        c.volume = note == xm::kKeyOff
                       ? 0
                       : static_cast<std::uint8_t>(0x10 + std::clamp(volume * kMasterPercent * gain / 10000, 0, 64));
        c.effect = effect;
        c.param = param;
    }

    void drum_bar(int pattern, int bar, const char* line, int channel, std::uint8_t instrument, int scale) {
        if (line == nullptr) return;
        for (int i = 0; i < kRowsPerBar; ++i) {
            const char c = line[i];
            if (c == '.') continue;
            std::uint8_t ins = instrument;
            if (c == 'H' || c == 'h') ins = synth::kOpenHat;
            const int weight = channel == kHatChannel ? kHatWeight[i % 4] : 100;
            put(pattern, bar * kRowsPerBar + i, channel, note("C-4"), ins, level(c) * scale * weight / 6400);
            if (channel == kSnareChannel && c == 'X' && kit_of(pattern).clap)
                put(pattern, bar * kRowsPerBar + i, kPercChannel, note("C-4"), synth::kClap, kClapLevel);
        }
    }

    void drums(int pattern, const Groove& g, int first_bar, int bars, Fill fill) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const bool last = bar == first_bar + bars - 1;
            const bool roll = last && fill == Fill::SnareRoll;
            const char* snare = g.snare && last && bars == 4 ? kSnareFill : g.snare;
            const Kit kit = kit_of(pattern);
            // The deep kick carries more low end than the short one and is set lower to match.
            const int kick_level = kit.kick == synth::kDeepKick ? kKickLevel * 4 / 5 : kKickLevel;
            drum_bar(pattern, bar, roll && g.kick ? kKickUnderRoll : g.kick, kKickChannel, kit.kick, kick_level);
            if (kit.rim_backbeat && !roll)
                drum_bar(pattern, bar, snare, kPercChannel, synth::kRim, kRimLevel);
            else
                drum_bar(pattern, bar, roll ? kSnareRoll : snare, kSnareChannel, synth::kSnare, kSnareLevel);
            // The hats rest under a roll, and answer on the odd bars.
            if (!roll)
                drum_bar(pattern, bar, bar % 2 == 1 ? g.hats_answer : g.hats, kHatChannel, synth::kClosedHat,
                         kHatLevel);
        }
    }

    void bass(int pattern, const Progression& p, int transpose, const char* line, int first_bar, int bars) {
        if (line == nullptr) return;
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const int root = p[static_cast<std::size_t>(bar)].root + transpose;
            for (int i = 0; i < kRowsPerBar; ++i) {
                int n = 0;
                switch (line[i]) {
                    case 'r': n = root; break;
                    case 'o': n = root + 12; break;
                    case 'f': n = root + 7; break;
                    default: continue;
                }
                put(pattern, bar * kRowsPerBar + i, kBassChannel, static_cast<std::uint8_t>(n), synth::kBass,
                    kBassLevel);
                // The sub bass holds the root under each half bar where the bass strikes it.
                if ((i == 0 || i == 8 || (line[0] == '.' && i == 2)) && line[i] == 'r')
                    put(pattern, bar * kRowsPerBar + i, kSubChannel, static_cast<std::uint8_t>(root), synth::kSubBass,
                        kSubLevel);
            }
        }
    }

    // Pad voices hold across bars and are struck again only where their note changes.
    void pads(int pattern, const Progression& p, int transpose, int first_bar, int bars) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (int v = 0; v < 3; ++v) {
                const int n = p[static_cast<std::size_t>(bar)].pad[static_cast<std::size_t>(v)] + transpose;
                if (pad_sounding_[v] == n) continue;
                put(pattern, bar * kRowsPerBar, kPadChannel1 + v, static_cast<std::uint8_t>(n), pad_of(pattern),
                    kPadLevel, kEffectPanning, kPadPans[v]);
                pad_sounding_[v] = n;
            }
    }

    void release_pads(int pattern, int row) {
        for (int v = 0; v < 3; ++v) {
            if (pad_sounding_[v] == 0) continue;
            put(pattern, row, kPadChannel1 + v, xm::kKeyOff, 0, 0);
            pad_sounding_[v] = 0;
        }
    }

    void stabs(int pattern, const Progression& p, int transpose, int first_bar, int bars) {
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (int i = 0; i < kRowsPerBar; ++i) {
                const int lvl = level(kStabRhythm[i]);
                if (lvl == 0) continue;
                for (int v = 0; v < 3; ++v) {
                    const int n = p[static_cast<std::size_t>(bar)].pad[static_cast<std::size_t>(v)] + 12 + transpose;
                    put(pattern, bar * kRowsPerBar + i, kPadChannel1 + v, static_cast<std::uint8_t>(n), synth::kStab,
                        kStabLevel * lvl / 64, kEffectPanning, kPadPans[v]);
                }
            }
        for (int& n : pad_sounding_) n = 0;  // the pad voices have been taken over
    }

    void arpeggio(int pattern, const Progression& p, int transpose, const char* order, int first_bar, int bars,
                  int volume = kArpLevel) {
        if (order == nullptr) return;
        for (int bar = first_bar; bar < first_bar + bars; ++bar) {
            const auto& voicing = p[static_cast<std::size_t>(bar)].pad;
            for (int i = 0; i < kRowsPerBar; ++i) {
                if (order[i] == '.') continue;
                const int k = order[i] - '0';
                const int n = (k == 3 ? voicing[0] + 12 : voicing[static_cast<std::size_t>(k)]) + 12 + transpose;
                const int accent = i % 4 == 0 ? 8 : 0;
                put(pattern, bar * kRowsPerBar + i, kArpChannel, static_cast<std::uint8_t>(n), synth::kArp,
                    volume + accent, kEffectPanning, kArpPans[(i / 2) % 2]);
            }
        }
    }

    // A melody with its echo: the same notes three rows later, softer and on the other side. The
    // lead glides into a neighbouring note that follows closely (the instrument number on that
    // note resets the panning to the sample's own, which is the lead's place), and a note held
    // for six rows or more gets a vibrato that sets in after three; the bell is struck plainly.
    void melody(int pattern, const Melody& m, int transpose, std::uint8_t instrument, int first_bar, int bars) {
        const bool lead = instrument != synth::kBell;
        const int volume = lead ? kLeadLevel : kBellLevel;
        const int rows = pattern_rows(pattern);
        // Every token of the phrase in order, so that a note knows its neighbours across bars.
        std::vector<std::string> line;
        for (int bar = first_bar; bar < first_bar + bars; ++bar)
            for (const std::string& t : tokens(m[static_cast<std::size_t>(bar)])) line.push_back(t);
        int previous_note = 0, previous_row = -100;
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            const std::string& t = line[static_cast<std::size_t>(i)];
            if (t == "...") continue;
            const int row = first_bar * kRowsPerBar + i;
            const bool off = t == "===";
            const std::uint8_t n = off ? xm::kKeyOff : static_cast<std::uint8_t>(note(t.c_str()) + transpose);
            int held = 1;
            while (i + held < static_cast<int>(line.size()) && line[static_cast<std::size_t>(i + held)] == "...")
                ++held;
            const bool glide =
                lead && !off && row - previous_row <= 2 && previous_note != 0 && std::abs(n - previous_note) <= 2;
            const std::uint8_t effect = glide ? kEffectTonePorta : kEffectPanning;
            const std::uint8_t param = glide ? 0x0C : kLeadPan;
            put(pattern, row, kLeadChannel, n, instrument, volume * kLeadWeight[row % 4] / 100, effect, param);
            // Only notes that ring long enough get an echo; on quick notes it would only smear.
            if (row + kEchoDelayRows < rows && (off || held >= 3))
                put(pattern, row + kEchoDelayRows, kEchoChannel, n, instrument, kEchoLevel * volume / kLeadLevel,
                    kEffectPanning, kEchoPan);
            if (lead && !off && held >= 6)
                for (int k = 3; k < held && row + k < rows; ++k)
                    effect_only(pattern, row + k, kLeadChannel, kEffectVibrato, k == 3 ? 0x54 : 0x00);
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
            for (int v = 0; v < 3; ++v) effect_only(pattern, r, kPadChannel1 + v, kEffectVolumeSlide, 0x01);
    }

    // Toms falling over the last rows before `end`, one every other row: a fill into what follows.
    void tom_fill(int pattern, int end) {
        const char* notes[4] = {"G-4", "E-4", "C-4", "A-3"};
        for (int k = 0; k < 4; ++k)
            put(pattern, end - 8 + 2 * k, kPercChannel, note(notes[k]), synth::kTom, kTomLevel - 4 + 3 * k);
    }

    void crash(int pattern, int row, int volume = kCrashLevel) {
        put(pattern, row, kCrashChannel, note("C-4"), synth::kCrash, volume);
    }

private:
    xm::Module& module_;
    int pad_sounding_[3] = {0, 0, 0};
};

}  // namespace

const Section& section_of(Scene scene) {
    for (const Section& s : kSections)
        if (s.scene == scene) return s;
    throw std::invalid_argument("unknown scene");
}

const char* scene_name(Scene scene) { return section_of(scene).name; }

xm::Module compose(bool with_sync) {
    xm::Module m;
    m.name = "vexalun4";
    m.channels = kChannelCount;
    m.default_speed = kSpeed;
    m.default_tempo = kTempo;
    m.restart_position = 0;  // the show's next cycle starts on the intro again
    for (int p = 0; p < kPatternCount; ++p) {
        m.patterns.emplace_back(pattern_rows(p), kChannelCount);
        m.orders.push_back(static_cast<std::uint8_t>(p));
    }
    m.instruments = synth::make_instruments();

    Composer c(m);
    for (int p = 0; p < kPatternCount; ++p) {
        const PatternPlan& plan = kPlan[p];
        const int bars = pattern_rows(p) / kRowsPerBar;
        const int t = plan.transpose;
        int lead_bars = bars;
        int groove_bars = bars;
        if (p == 13) groove_bars = lead_bars = 2;                 // wind-down: the band stops halfway
        if (p == kPatternCount - 1) groove_bars = lead_bars = 2;  // ending: the last half is one chord

        c.drums(p, plan.groove, 0, groove_bars, plan.fill);
        c.bass(p, plan.chords, t, plan.bass, 0, groove_bars);
        if (plan.pads) c.pads(p, plan.chords, t, 0, bars);
        if (plan.stabs) c.stabs(p, plan.chords, t, 0, bars);
        const char* arp = plan.arp != nullptr && plan.lead != nullptr && plan.lead_instrument != synth::kBell
                              ? kArpUnderLead
                              : plan.arp;
        c.arpeggio(p, plan.chords, t, arp, 0, groove_bars, p >= 1 && p <= 2 ? kArpLevel - 4 : kArpLevel);
        if (plan.lead) c.melody(p, *plan.lead, t, plan.lead_instrument, 0, lead_bars);
        if (plan.crash) c.crash(p, 0);
    }

    // Riser: a snare build from eighths to sixteenths over a kick on every beat of the last bar.
    for (int i = 0; i < 32; ++i) {
        const bool sixteenths = i >= 16;
        if (!sixteenths && i % 2 == 1) continue;
        c.put(kIntroRiserPattern, i, kSnareChannel, note("C-4"), synth::kSnare, 20 + i * kSnareLevel / 40);
    }
    for (int i = 16; i < 32; i += 4) c.put(kIntroRiserPattern, i, kKickChannel, note("C-4"), synth::kKick, kKickLevel);
    // and in its last bar each arpeggio note bends upward in the rest after it.
    for (int i = 16; i < 32; ++i) c.effect_only(kIntroRiserPattern, i, kArpChannel, kEffectPortaUp, 0x06);

    // Toms lead into the logo's zoom, the theme's return, the still picture, the tunnel and the
    // final chorus's last theme.
    c.tom_fill(kIntroRiserPattern, 32);
    for (int p : {10, 18, 22, 27}) c.tom_fill(p, 64);

    // The spinner's swing starts on a crash halfway through the half-time groove.
    c.crash(15, 32);

    // Wind-down: a crash as the drums stop, the lead holds on while the picture fades to black.
    c.crash(13, 32, kCrashLevel + 8);
    c.put(13, 32, kKickChannel, note("C-4"), synth::kKick, kKickLevel);
    c.put(13, 32, kLeadChannel, note("A-5"), synth::kLead, kLeadLevel, kEffectPanning, kLeadPan);
    c.put(13, 35, kEchoChannel, note("A-5"), synth::kLead, kEchoLevel, kEffectPanning, kEchoPan);
    c.put(13, 56, kLeadChannel, xm::kKeyOff, 0, 0);
    c.put(13, 59, kEchoChannel, xm::kKeyOff, 0, 0);
    c.fade_pads(13, 44, 16);
    c.release_pads(13, 60);

    // Ending: the last chord struck once with the deep kick, the sub and a crash, the bass diving
    // as it dies, the lead holding with vibrato, the pads sliding down; the sound dies away within
    // the last beat of the song, as the tunnel cuts to black, before the intro's quiet pads.
    const int last = kPatternCount - 1;
    constexpr int kHit = 32;
    const std::uint8_t root = static_cast<std::uint8_t>(note("A-2") + kUp);
    const std::uint8_t top = static_cast<std::uint8_t>(note("A-5") + kUp);
    c.crash(last, kHit, kCrashLevel + 6);
    c.put(last, kHit, kKickChannel, note("C-4"), synth::kDeepKick, kKickLevel);
    c.put(last, kHit, kSubChannel, root, synth::kSubBass, kSubLevel);
    c.put(last, kHit, kBassChannel, root, synth::kBass, kBassLevel);
    for (int r = kHit + 1; r < kHit + 8; ++r) c.effect_only(last, r, kBassChannel, kEffectPortaDown, 0x03);
    c.put(last, kHit, kLeadChannel, top, synth::kSawLead, kLeadLevel, kEffectPanning, kLeadPan);
    for (int r = kHit + 3; r < kHit + 22; ++r) c.effect_only(last, r, kLeadChannel, kEffectVibrato, 0x54);
    c.put(last, kHit + kEchoDelayRows, kEchoChannel, top, synth::kSawLead, kEchoLevel, kEffectPanning, kEchoPan);
    for (int r = kHit + 6; r < kHit + 22; r += 2) c.effect_only(last, r, kLeadChannel, kEffectVolumeSlide, 0x02);
    c.put(last, kHit + 22, kLeadChannel, xm::kKeyOff, 0, 0);
    c.put(last, kHit + 22 + kEchoDelayRows, kEchoChannel, xm::kKeyOff, 0, 0);
    c.fade_pads(last, kHit + 6, 22);
    c.release_pads(last, kHit + 28);

    if (with_sync)
        for (const PlacedCue& cue : placed_cues()) {
            xm::Cell& cell = m.patterns.at(static_cast<std::size_t>(cue.pattern)).at(cue.row, kSyncChannel);
            cell.effect = xm::kEffectSync;
            cell.param = cue.value;
        }
    return m;
}

}  // namespace music
