// The music engine: rendering, looping, and where each sync falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

#include "platform/music/music_engine.h"
#include "platform/music/tests/xm_writer.h"

using xm_test::Song;

namespace {

// Checks the music engine by building XM songs with the xm_writer helpers, loading them with
// music_load_bytes and rendering them with music_render, then comparing the samples and the syncs
// each call returns. The deleters tie modules and players to unique_ptrs, so music_free and
// music_stop run when a test ends. render cuts one request into chunks and checks that each sync
// arrives with the call that holds its sample. The timing cases rest on a tick of rate * 2.5 /
// tempo sample frames and a row of speed ticks, so every expected sample is a whole number of
// rows.
constexpr uint8_t effect_sync = 0x20;
// The E effect: the high nibble of its parameter picks the sub-command, so 0xE2 below is the
// pattern delay EE2.
constexpr uint8_t effect_extended = 0x0E;

struct ModuleDeleter {
    void operator()(MusicModule* m) const { music_free(m); }
};
// music_stop returns at once on nullptr, so an empty PlayerPtr is released without harm.
struct PlayerDeleter {
    void operator()(MusicPlayer* p) const { music_stop(p); }
};
using ModulePtr = std::unique_ptr<MusicModule, ModuleDeleter>;
using PlayerPtr = std::unique_ptr<MusicPlayer, PlayerDeleter>;

// error starts at -1, so the check passes only when the engine itself wrote sound_ok.
ModulePtr load(const Song& song) {
    int error = -1;
    ModulePtr module(music_load_bytes(xm_test::write_xm(song), error));
    EXPECT_EQ(error, sound_ok);
    EXPECT_NE(module, nullptr);
    return module;
}

// render reads the output as two 16-bit samples per frame, so callers that keep the default
// settings expect that format.
PlayerPtr start(MusicModule* module, bool loop, MixSettings settings = {}) {
    int error = -1;
    PlayerPtr player(music_start(module, settings, loop, error));
    EXPECT_EQ(error, sound_ok);
    EXPECT_NE(player, nullptr);
    return player;
}

struct Rendered {
    std::vector<int16_t> samples;  // stereo 16-bit
    std::vector<TimedSync> syncs;
};

// Renders in chunks of the given sizes (cycled), checking that each sync
// comes with the call whose frames hold its sample.
Rendered render(MusicPlayer* player, size_t frames, std::vector<size_t> chunks = {4096}) {
    Rendered out;
    out.samples.resize(frames * 2);
    // Counting from base lets render be called again on a player that has already played, as the
    // looping test does; sync samples stay counted from the player's start.
    const uint64_t base = music_frames_rendered(player);
    size_t done = 0;
    for (size_t i = 0; done < frames; ++i) {
        // Chunk sizes cycle, and the last is trimmed to what remains: chunks {1, 333} over 500
        // frames give calls of 1, 333, 1 and 165.
        const size_t n = std::min(chunks[i % chunks.size()], frames - done);
        const size_t first_new = out.syncs.size();
        music_render(player, out.samples.data() + done * 2, n, out.syncs);
        // Each new sync must lie in [base + done, base + done + n), the frames this very call
        // wrote.
        for (size_t k = first_new; k < out.syncs.size(); ++k) {
            EXPECT_GE(out.syncs[k].sample, base + done);
            EXPECT_LT(out.syncs[k].sample, base + done + n);
        }
        done += n;
        // The engine's counter must grow by exactly the frames asked for, with syncs or silence
        // alike.
        EXPECT_EQ(music_frames_rendered(player), base + done);
    }
    return out;
}

using SyncKey = std::tuple<uint64_t, uint32_t, uint32_t, uint32_t, uint32_t, int>;

// The value goes into an int, so a failed comparison prints it as a number, not a character.
std::vector<SyncKey> keys(const std::vector<TimedSync>& syncs) {
    std::vector<SyncKey> out;
    for (const TimedSync& s : syncs) out.emplace_back(s.sample, s.position, s.pattern, s.row, s.channel, s.value);
    return out;
}

Song one_pattern(int rows, int channels, int speed, int tempo) {
    Song song;
    song.channels = channels;
    song.speed = speed;
    song.tempo = tempo;
    song.patterns.emplace_back(rows, channels);
    return song;
}

struct TickCase {
    int rate;
    int tempo;
    int speed;
    // For example 44100 * 2.5 / 125 = 882 frames per tick.
    uint64_t tick;  // rate * 2.5 / tempo, a whole number in these cases
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.rate << " Hz, tempo " << c.tempo << ", speed " << c.speed;
}

class SyncTiming : public ::testing::TestWithParam<TickCase> {};

// Syncs on rows 0, 3, 9 and 15 cover the first and last rows and the values 0 and 0xFF; row 3
// holds two, which must come in channel order.
TEST_P(SyncTiming, SyncsLandWhereTheirRowsBegin) {
    const TickCase& c = GetParam();
    Song song = one_pattern(16, 2, c.speed, c.tempo);
    song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    song.cell(0, 0, 1) = {0, 0, 0, effect_sync, 1};
    song.cell(0, 3, 0) = {0, 0, 0, effect_sync, 0x40};
    song.cell(0, 3, 1) = {0, 0, 0, effect_sync, 0x41};
    song.cell(0, 9, 1) = {0, 0, 0, effect_sync, 0};
    song.cell(0, 15, 0) = {0, 0, 0, effect_sync, 0xFF};
    ModulePtr module = load(song);
    MixSettings settings;
    settings.format.rate = c.rate;
    PlayerPtr player = start(module.get(), false, settings);
    // At 44100 Hz, tempo 125, speed 6: 882 * 6 = 5292 frames per row.
    const uint64_t row = c.tick * static_cast<uint64_t>(c.speed);
    // Odd chunk sizes so that ticks straddle calls.
    const Rendered out = render(player.get(), 17 * row, {1, 333, 4097, 77});
    EXPECT_EQ(keys(out.syncs), (std::vector<SyncKey>{{0, 0, 0, 0, 1, 1},
                                                     {3 * row, 0, 0, 3, 0, 0x40},
                                                     {3 * row, 0, 0, 3, 1, 0x41},
                                                     {9 * row, 0, 0, 9, 1, 0},
                                                     {15 * row, 0, 0, 15, 0, 0xFF}}));
}

INSTANTIATE_TEST_SUITE_P(Rates, SyncTiming,
                         ::testing::Values(TickCase{44100, 125, 6, 882}, TickCase{48000, 125, 6, 960},
                                           TickCase{44100, 150, 3, 735}, TickCase{22050, 125, 4, 441},
                                           TickCase{32000, 100, 5, 800}));

// Row 2's sync is expected three times, at rows 2, 3 and 4 of time, and row 3's syncs land at 5
// rows.
TEST(MusicPlayer, PatternDelayRepeatsTheRowsSyncs) {
    // Row 2 lasts 3 times its length (EE2); row 3 follows after that.
    Song song = one_pattern(8, 2, 4, 125);
    song.cell(0, 2, 0) = {0, 0, 0, effect_extended, 0xE2};
    song.cell(0, 2, 1) = {0, 0, 0, effect_sync, 7};
    song.cell(0, 3, 0) = {0, 0, 0, effect_sync, 0};
    song.cell(0, 3, 1) = {0, 0, 0, effect_sync, 8};
    ModulePtr module = load(song);
    PlayerPtr player = start(module.get(), false);
    // The default rate gives 882 frames per tick at tempo 125, times speed 4: 3528 frames per row.
    const uint64_t row = 882 * 4;
    const Rendered out = render(player.get(), 12 * row, {1000});
    EXPECT_EQ(keys(out.syncs), (std::vector<SyncKey>{{2 * row, 0, 0, 2, 1, 7},
                                                     {3 * row, 0, 0, 2, 1, 7},
                                                     {4 * row, 0, 0, 2, 1, 7},
                                                     {5 * row, 0, 0, 3, 0, 0},
                                                     {5 * row, 0, 0, 3, 1, 8}}));
}

// Time runs pattern 0 over rows 0 to 3, pattern 1 over 4 to 7 and pattern 2 over 8 to 11, then
// order 1 again from row 12; the second field of each key is the order position.
TEST(MusicPlayer, LoopingReturnsToTheRestartPositionWithItsSyncs) {
    // Orders 0, 1, 2 with restart position 1: pattern 0 plays once, then
    // patterns 1 and 2 for ever.
    Song song;
    song.channels = 1;
    song.speed = 3;
    song.orders = {0, 1, 2};
    song.restart = 1;
    for (int i = 0; i < 3; ++i) song.patterns.emplace_back(4, 1);
    song.cell(0, 0, 0) = {0, 0, 0, effect_sync, 0x10};
    song.cell(1, 0, 0) = {0, 0, 0, effect_sync, 0x11};
    song.cell(2, 3, 0) = {0, 0, 0, effect_sync, 0x12};
    ModulePtr module = load(song);
    PlayerPtr player = start(module.get(), true);
    const uint64_t row = 882 * 3;
    const Rendered out = render(player.get(), 16 * row);
    EXPECT_EQ(keys(out.syncs), (std::vector<SyncKey>{{0, 0, 0, 0, 0, 0x10},
                                                     {4 * row, 1, 1, 0, 0, 0x11},
                                                     {11 * row, 2, 2, 3, 0, 0x12},
                                                     {12 * row, 1, 1, 0, 0, 0x11}}));

    // Much later the two looping patterns still deliver, once per pass of
    // 8 rows, and pattern 0 never comes back.
    const Rendered later = render(player.get(), 80 * 8 * row);
    std::vector<SyncKey> expected;
    for (uint64_t pass = 1; pass <= 80; ++pass) {
        expected.push_back({(11 + 8 * pass) * row, 2, 2, 3, 0, 0x12});
        expected.push_back({(12 + 8 * pass) * row, 1, 1, 0, 0, 0x11});
    }
    EXPECT_EQ(keys(later.syncs), expected);
}

TEST(MusicPlayer, WithoutLoopSilenceFollowsTheEnd) {
    Song song = one_pattern(2, 1, 3, 125);
    song.cell(0, 0, 0) = {49, 1, 0, effect_sync, 5};
    ModulePtr module = load(song);
    PlayerPtr player = start(module.get(), false);
    // Two rows of three ticks of 882 frames: 5292 frames, rendered three times over.
    const uint64_t song_frames = 2 * 3 * 882;
    const Rendered out = render(player.get(), 3 * song_frames);
    EXPECT_EQ(out.syncs.size(), 1u);
    const auto heard = std::any_of(out.samples.begin(), out.samples.begin() + static_cast<long>(song_frames) * 2,
                                   [](int16_t s) { return s != 0; });
    EXPECT_TRUE(heard);
    // In 16-bit output the silence after the end is 0.
    EXPECT_TRUE(std::all_of(out.samples.begin() + static_cast<long>(song_frames) * 2, out.samples.end(),
                            [](int16_t s) { return s == 0; }));
}

TEST(MusicPlayer, SyncsAreNotHeard) {
    // A note with a sync in its own cell must sound exactly like the note
    // alone: left in place, the sync would play as an arpeggio.
    Song with = one_pattern(8, 2, 6, 125);
    with.cell(0, 0, 0) = {49, 1, 0, effect_sync, 0x47};
    with.cell(0, 4, 1) = {61, 1, 0x40, effect_sync, 0x37};
    Song without = with;
    // The chained assignment clears both the effect and its parameter.
    without.cell(0, 0, 0).effect = without.cell(0, 0, 0).param = 0;
    without.cell(0, 4, 1).effect = without.cell(0, 4, 1).param = 0;
    ModulePtr a = load(with);
    ModulePtr b = load(without);
    PlayerPtr pa = start(a.get(), false);
    PlayerPtr pb = start(b.get(), false);
    const Rendered ra = render(pa.get(), 8 * 6 * 882);
    const Rendered rb = render(pb.get(), 8 * 6 * 882);
    EXPECT_EQ(ra.syncs.size(), 2u);
    EXPECT_TRUE(rb.syncs.empty());
    // Equal samples show the engine cleared the sync commands before the player saw them.
    EXPECT_TRUE(ra.samples == rb.samples);
    EXPECT_TRUE(std::any_of(ra.samples.begin(), ra.samples.end(), [](int16_t s) { return s != 0; }));
}

TEST(MusicPlayer, ChunkSizeChangesNothing) {
    Song song = one_pattern(16, 2, 5, 137);
    song.cell(0, 0, 0) = {49, 1, 0, 0, 0};
    song.cell(0, 7, 1) = {56, 1, 0, effect_sync, 3};
    song.cell(0, 11, 0) = {0, 0, 0, effect_sync, 4};
    ModulePtr module = load(song);
    PlayerPtr whole = start(module.get(), true);
    // Two players of one module must not disturb each other; chunks as small as 1 frame split
    // ticks everywhere.
    PlayerPtr pieces = start(module.get(), true);
    const Rendered a = render(whole.get(), 100000, {100000});
    const Rendered b = render(pieces.get(), 100000, {1, 2, 3, 511, 1499});
    EXPECT_TRUE(a.samples == b.samples);
    EXPECT_EQ(keys(a.syncs), keys(b.syncs));
    EXPECT_FALSE(a.syncs.empty());
}

// One row at speed 1 ends almost at once, so most of the 5000 frames are the silence that follows.
TEST(MusicPlayer, EightBitMonoSilenceIsTheMidpoint) {
    Song song = one_pattern(1, 1, 1, 125);
    ModulePtr module = load(song);
    MixSettings settings;
    settings.format.stereo = false;
    settings.format.sixteen_bit = false;
    PlayerPtr player = start(module.get(), false, settings);
    std::vector<uint8_t> out(5000, 0);
    std::vector<TimedSync> syncs;
    // One byte per frame in 8-bit mono, so the byte count is also the frame count.
    music_render(player.get(), out.data(), out.size(), syncs);
    // The test expects every byte, the played tick and the silence after it alike, to be 0x80, the
    // unsigned 8-bit midpoint.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t s) { return s == 0x80; }));
}

struct LoadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int error;
};

TEST(MusicLoad, ReportsWhyAModuleCannotBeUsed) {
    std::vector<uint8_t> valid = xm_test::write_xm(one_pattern(4, 2, 6, 125));
    // Cut after 300 bytes, the file keeps its signature but loses data, so it is refused as
    // damaged, not as foreign.
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + 300);
    // These bytes do not begin with the XM signature.
    std::vector<uint8_t> text{'M', 'Z', 0, 1, 2, 3};
    const LoadCase cases[] = {{"not xm", text, sound_error_not_xm}, {"cut", cut, sound_error_module_damaged}};
    for (const LoadCase& c : cases) {
        int error = sound_ok;
        // music_load_bytes takes its vector by value, so c.bytes is copied and stays intact for
        // the next case.
        EXPECT_EQ(music_load_bytes(c.bytes, error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_STREQ(sound_error_text(sound_error_module_open), "Cannot open the module file");
    EXPECT_STREQ(sound_error_text(sound_error_not_xm), "The file is not an XM module");
}

// The command the loader clears from the pattern data must still be listed, with its value.
TEST(MusicLoad, KeepsTheSyncCommands) {
    Song song = one_pattern(4, 2, 6, 125);
    song.cell(0, 1, 1) = {0, 0, 0, effect_sync, 0x4F};
    ModulePtr module = load(song);
    ASSERT_EQ(music_sync_commands(module.get()).size(), 1u);
    EXPECT_EQ(music_sync_commands(module.get())[0].value, 0x4F);
}

}  // namespace
