// Tests of the generated module: its file layout (read back with a reader of its own), its
// determinism, the sync choreography as the show's scenes would consume it, and playback in libxmp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_music/song.h"
#include "tools/make_music/synth.h"
#include "tools/make_music/xm_module.h"

#ifdef MAKE_MUSIC_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// A small XM reader that trusts no size field.

struct ReadCell {
    int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct ReadPattern {
    int rows = 0;
    std::vector<ReadCell> cells;  // rows * channels
};

struct ReadSample {
    std::uint32_t length = 0, loop_start = 0, loop_length = 0;
    int type = 0;
};

struct ReadModule {
    int version = 0, header_size = 0, song_length = 0, restart = 0, channels = 0, flags = 0, speed = 0, tempo = 0;
    std::vector<int> orders;
    std::vector<ReadPattern> patterns;
    std::vector<std::vector<ReadSample>> instruments;
    std::size_t end_offset = 0;  // where the last sample's data ends
};

class Bytes {
public:
    explicit Bytes(const std::vector<std::uint8_t>& b) : b_(b) {}
    void need(std::size_t at, std::size_t n) const {
        if (at > b_.size() || n > b_.size() - at) throw std::runtime_error("read past the end of the file");
    }
    unsigned u8(std::size_t at) const {
        need(at, 1);
        return b_[at];
    }
    unsigned u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16); }
    std::size_t size() const { return b_.size(); }

private:
    const std::vector<std::uint8_t>& b_;
};

ReadModule read_xm(const std::vector<std::uint8_t>& file) {
    const Bytes in(file);
    ReadModule m;
    in.need(0, 80);
    if (std::memcmp(file.data(), "Extended Module: ", 17) != 0 || in.u8(37) != 0x1A)
        throw std::runtime_error("not an XM file");
    m.version = static_cast<int>(in.u16(58));
    m.header_size = static_cast<int>(in.u32(60));
    m.song_length = static_cast<int>(in.u16(64));
    m.restart = static_cast<int>(in.u16(66));
    m.channels = static_cast<int>(in.u16(68));
    const unsigned pattern_count = in.u16(70);
    const unsigned instrument_count = in.u16(72);
    m.flags = static_cast<int>(in.u16(74));
    m.speed = static_cast<int>(in.u16(76));
    m.tempo = static_cast<int>(in.u16(78));
    for (int i = 0; i < m.song_length; ++i)
        m.orders.push_back(static_cast<int>(in.u8(80 + static_cast<std::size_t>(i))));

    std::size_t at = 60 + static_cast<std::size_t>(m.header_size);
    for (unsigned p = 0; p < pattern_count; ++p) {
        const std::uint32_t header_length = in.u32(at);
        ReadPattern pat;
        pat.rows = static_cast<int>(in.u16(at + 5));
        const unsigned packed = in.u16(at + 7);
        std::size_t d = at + header_length;
        const std::size_t data_end = d + packed;
        in.need(d, packed);
        pat.cells.resize(static_cast<std::size_t>(pat.rows * m.channels));
        if (packed != 0)
            for (ReadCell& c : pat.cells) {
                if (d >= data_end) throw std::runtime_error("pattern data ends early");
                const unsigned first = in.u8(d++);
                int* fields[5] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.param};
                for (int f = 0; f < 5; ++f) {
                    const bool present = (first & 0x80) ? (first & (1u << f)) != 0 : true;
                    if (!present) continue;
                    if (f == 0 && !(first & 0x80)) {
                        *fields[0] = static_cast<int>(first);
                        continue;
                    }
                    if (d >= data_end) throw std::runtime_error("cell runs past the pattern data");
                    *fields[f] = static_cast<int>(in.u8(d++));
                }
            }
        if (d != data_end) throw std::runtime_error("pattern data size does not match its cells");
        m.patterns.push_back(std::move(pat));
        at = data_end;
    }
    for (unsigned i = 0; i < instrument_count; ++i) {
        const std::uint32_t size = in.u32(at);
        const unsigned samples = in.u16(at + 27);
        std::vector<ReadSample> list;
        std::size_t s = at + size;
        if (samples > 0) {
            const std::uint32_t sample_header = in.u32(at + 29);
            for (unsigned k = 0; k < samples; ++k, s += sample_header)
                list.push_back({in.u32(s), in.u32(s + 4), in.u32(s + 8), static_cast<int>(in.u8(s + 14))});
        }
        for (const ReadSample& r : list) {
            in.need(s, r.length);
            s += r.length;
        }
        m.instruments.push_back(std::move(list));
        at = s;
    }
    m.end_offset = at;
    return m;
}

std::vector<std::uint8_t> build(bool with_sync) { return xm::serialize(music::compose(with_sync)); }

// ---------------------------------------------------------------------------------------------
// Sync commands in playing order, with their times, as a module player delivers them.

constexpr int sync_effect = 0x20;

struct SyncEvent {
    double seconds;
    int order, row, value;
};

struct Playback {
    std::vector<SyncEvent> events;
    double song_seconds = 0.0;
};

Playback play(const ReadModule& m) {
    Playback out;
    int speed = m.speed, tempo = m.tempo;
    double t = 0.0;
    for (int o = 0; o < m.song_length; ++o) {
        const ReadPattern& p = m.patterns.at(static_cast<std::size_t>(m.orders[static_cast<std::size_t>(o)]));
        for (int r = 0; r < p.rows; ++r) {
            int repeats = 1;
            int sync = 0;  // the highest channel's non-zero value wins
            for (int ch = 0; ch < m.channels; ++ch) {
                const ReadCell& c = p.cells[static_cast<std::size_t>(r * m.channels + ch)];
                if (c.effect == 0x0F && c.param != 0) (c.param < 0x20 ? speed : tempo) = c.param;
                if (c.effect == 0x0E && (c.param >> 4) == 0xE) repeats = 1 + (c.param & 0xF);
                if (c.effect == sync_effect && c.param != 0) sync = c.param;
            }
            for (int k = 0; k < repeats; ++k) {
                if (sync != 0) out.events.push_back({t, o, r, sync});
                t += speed * 2.5 / tempo;
            }
        }
    }
    out.song_seconds = t;
    return out;
}

// ---------------------------------------------------------------------------------------------
// A model of how the five scenes consume sync values, one pass and one frame step per display
// frame. It records what each scene was made to do.

constexpr double frames_per_second = 70.086;

struct ShowLog {
    std::vector<int> ending_values;  // the value that ended each scene, in order
    std::vector<int> scene_frames;   // how long each scene ran
    // intro
    std::set<int> credits;
    int intro_flashes = 0, zoom_frames = -1;  // every credit, the zoom and each value from 7 up flash
    // rotozoomer
    std::set<int> roto_masks, roto_speeds;
    int roto_flashes = 0, plasma = 0, black_frames = -1;  // lighting the plasma flashes as well
    // spinner
    int freeze_large = 0, freeze_small = 0, restarts = 0, swings = 0, lost_freezes = 0;
    // still
    int still_flashes = 0, still_resets = 0;
    long still_closest_flashes = 1L << 30;  // fewest frames between two flashes
    // tunnel
    std::set<int> tunnel_masks;
    int palette_swaps = 0, new_turns = 0, tunnel_flashes = 0, instant_ends = 0;  // the cut is no flash
    double cycle_end_seconds = -1.0;
};

ShowLog run_show(const Playback& play, double start_offset_frames) {
    ShowLog log;
    std::size_t next = 0;
    int sync = 0;
    long frame = 0;
    bool overwrote_pending_freeze = false;
    auto deliver = [&] {
        const double now = (static_cast<double>(frame) - start_offset_frames) / frames_per_second;
        while (next < play.events.size() && play.events[next].seconds <= now) {
            if (sync == 5 || sync == 8) overwrote_pending_freeze = true;
            sync = play.events[next++].value;
        }
    };
    auto tick = [&] {
        ++frame;
        deliver();
    };
    auto end_scene = [&](long entered) {
        log.ending_values.push_back(sync);
        log.scene_frames.push_back(static_cast<int>(frame - entered));
    };
    const long limit = static_cast<long>((play.song_seconds + 5.0) * frames_per_second);
    deliver();

    // Intro: 64 frames of fade-in, then credits, then the zoom.
    long entered = frame;
    sync = 0;
    for (int i = 0; i < 64; ++i) tick();
    for (int phase = 2; frame < limit; tick()) {
        if (sync == 2) break;
        if (phase == 2 && sync >= 3) {
            if (sync <= 5) log.credits.insert(sync);
            ++log.intro_flashes;
            if (sync == 6) phase = 3, log.zoom_frames = 0;
            sync = 0;
        } else if (phase == 3) {
            sync = 0;
            ++log.zoom_frames;
        }
    }
    end_scene(entered);

    // Rotozoomer.
    entered = frame;
    sync = 0;
    int mask = 0;
    bool black = false;
    for (; frame < limit; tick()) {
        if (sync != 0) {
            const int v = sync;
            mask = (v & 0x80) ? (mask >= 4 ? 1 : mask + 1) : 0;
            log.roto_masks.insert(mask);
            log.roto_speeds.insert((v & 0x0F) - 8);
            const int command = v & 0x70;
            if (command == 0x40) break;
            if (command == 0x20)
                black = true, log.black_frames = 0, sync = 0;
            else if (command == 0x30)
                ++log.plasma, sync = 0;
            else if (!black)
                ++log.roto_flashes, sync = 0;
        }
        if (black) ++log.black_frames;
    }
    end_scene(entered);

    // Spinning zoomer.
    entered = frame;
    sync = 0;
    overwrote_pending_freeze = false;
    int phase = 180;
    bool pulse = true;
    for (; frame < limit; tick()) {
        if (sync == 2) break;
        if (sync == 5 && phase == 270) pulse = false, ++log.freeze_large, sync = 0;
        if (sync == 8 && phase == 90) pulse = false, ++log.freeze_small, sync = 0;
        if (sync == 7) pulse = true, ++log.restarts, sync = 0;
        if (sync == 6) ++log.swings, sync = 0;
        if (overwrote_pending_freeze) ++log.lost_freezes, overwrote_pending_freeze = false;
        if (pulse) phase = (phase + 1) % 360;
    }
    end_scene(entered);
    // The inherited fade runs down by one per frame from 256.
    int fade = std::max(0, 256 - log.scene_frames.back());

    // Still picture.
    entered = frame;
    sync = 0;
    bool settling = true;
    long last_flash = -(1L << 30);
    for (; frame < limit; tick()) {
        if (sync == 2) break;
        if (sync != 0) {
            if (settling) {
                ++log.still_resets, fade = 256;
            } else {
                ++log.still_flashes;
                log.still_closest_flashes = std::min(log.still_closest_flashes, frame - last_flash);
                last_flash = frame;
            }
            sync = 0;
        }
        if (settling) {
            if (fade > 0)
                --fade;
            else
                settling = false;
        }
    }
    end_scene(entered);

    // Tunnel: starts by handling an 8 of its own.
    entered = frame;
    sync = 8;
    for (; frame < limit; tick()) {
        if (sync == 0) continue;
        const int v = sync;
        if (v == 0x4F) {
            ++log.instant_ends;
            break;
        }
        log.tunnel_masks.insert(v >> 4);
        ++log.tunnel_flashes;
        sync = 0;
        if ((v & 0xF) == 0xF) ++log.palette_swaps, ++log.new_turns;
        if ((v & 0xF) == 8) ++log.new_turns;
        if ((v & 0xF) == 9) {
            --log.tunnel_flashes;  // the cut goes to black
            sync = v;              // recorded as the ending value
            tick();                // the black upload comes with the next present
            break;
        }
    }
    end_scene(entered);
    log.cycle_end_seconds = (static_cast<double>(frame) - start_offset_frames) / frames_per_second;
    return log;
}

// ---------------------------------------------------------------------------------------------

TEST(Module, ReadsBackAsAConsistentXm) {
    const std::vector<std::uint8_t> file = build(true);
    const ReadModule m = read_xm(file);

    EXPECT_EQ(m.version, 0x0104);
    EXPECT_EQ(m.header_size, 276);
    EXPECT_EQ(m.flags & 1, 1) << "linear frequency table";
    EXPECT_GE(m.channels, 8);
    EXPECT_EQ(m.restart, 0);
    EXPECT_EQ(m.song_length, music::song_pattern_count);
    EXPECT_EQ(m.end_offset, file.size()) << "patterns, instruments and samples must add up to the file size";

    for (int o : m.orders) ASSERT_LT(o, static_cast<int>(m.patterns.size()));
    for (const ReadPattern& p : m.patterns)
        for (const ReadCell& c : p.cells) {
            EXPECT_LE(c.note, 97);
            EXPECT_LE(c.instrument, static_cast<int>(m.instruments.size()));
            if (c.note != 0 && c.note != 97) {
                EXPECT_GE(c.instrument, 1) << "every note names its instrument";
            }
            EXPECT_TRUE(c.volume == 0 || (c.volume >= 0x10 && c.volume <= 0x50));
        }
    for (const auto& samples : m.instruments) {
        ASSERT_EQ(samples.size(), 1u);
        const ReadSample& s = samples[0];
        EXPECT_GT(s.length, 0u);
        EXPECT_EQ(s.type & 0x10, 0x10) << "16-bit";
        EXPECT_EQ(s.length % 2, 0u);
        if ((s.type & 3) != 0) {
            EXPECT_GT(s.loop_length, 0u);
            EXPECT_LE(s.loop_start + s.loop_length, s.length);
        }
    }
}

TEST(Module, SameBytesOnEveryRunAndSyncOnlyInTheSyncCopy) {
    const std::vector<std::uint8_t> a = build(true);
    EXPECT_EQ(a, build(true));

    // The copy without sync commands is the same music: only the sync channel's W cells differ.
    const ReadModule with = read_xm(a);
    const ReadModule without = read_xm(build(false));
    ASSERT_EQ(with.patterns.size(), without.patterns.size());
    int sync_cells = 0;
    for (std::size_t p = 0; p < with.patterns.size(); ++p)
        for (std::size_t i = 0; i < with.patterns[p].cells.size(); ++i) {
            const ReadCell& x = with.patterns[p].cells[i];
            const ReadCell& y = without.patterns[p].cells[i];
            EXPECT_NE(y.effect, sync_effect);
            if (x.effect == sync_effect) {
                ++sync_cells;
                EXPECT_EQ(static_cast<int>(i) % with.channels, static_cast<int>(music::sync_channel));
                EXPECT_EQ(x.note, 0) << "the sync channel plays no notes";
                continue;
            }
            EXPECT_TRUE(x.note == y.note && x.instrument == y.instrument && x.volume == y.volume &&
                        x.effect == y.effect && x.param == y.param);
        }
    EXPECT_GT(sync_cells, 0);
}

TEST(Module, OneCycleLastsThreeToFourMinutes) {
    const Playback p = play(read_xm(build(true)));
    EXPECT_GT(p.song_seconds, 180.0);
    EXPECT_LT(p.song_seconds, 240.0);
}

// Room in the texture: notes struck per second over the whole cycle, every channel together
// (key-offs are not notes).
TEST(Module, LeavesSpaceBetweenTheNotes) {
    const ReadModule m = read_xm(build(false));
    const Playback p = play(m);
    long notes = 0;
    for (int o : m.orders)
        for (const ReadCell& c : m.patterns[static_cast<std::size_t>(o)].cells) notes += c.note >= 1 && c.note <= 96;
    const double per_second = static_cast<double>(notes) / p.song_seconds;
    std::printf("notes per second over all channels: %.1f\n", per_second);
    EXPECT_LT(per_second, 18.0);
    EXPECT_GT(per_second, 6.0) << "still a dance tune";
}

// The bank has drum and lead variants for the sections: at least 18 instruments, each with its
// own sound, and the patterns use every one of them.
TEST(Instruments, EighteenOrMoreEachUsed) {
    const std::vector<xm::Instrument> bank = synth::make_instruments();
    EXPECT_GE(bank.size(), 18u);
    EXPECT_EQ(bank.size(), static_cast<std::size_t>(synth::instrument_kinds));
    std::set<std::vector<std::int16_t>> sounds;
    for (const xm::Instrument& ins : bank) sounds.insert(ins.sample.data);
    EXPECT_EQ(sounds.size(), bank.size()) << "no two instruments share a sample";
    const ReadModule m = read_xm(build(false));
    std::set<int> used;
    for (const ReadPattern& p : m.patterns)
        for (const ReadCell& c : p.cells)
            if (c.instrument != 0) used.insert(c.instrument);
    for (int i = 1; i <= static_cast<int>(bank.size()); ++i) EXPECT_TRUE(used.count(i)) << "instrument " << i;
}

// The tunnel's lead is a line of its own: no pattern of the final chorus plays, on the lead
// channel, the notes and rhythm of an earlier pattern in any transposition.
TEST(Module, TheFinalChorusLeadIsItsOwn) {
    const ReadModule m = read_xm(build(false));
    // Each pattern's lead as (row, interval from its first note) pairs, and its first note.
    auto line = [&](int pattern) {
        std::vector<std::pair<int, int>> out;
        int first = 0;
        const ReadPattern& p = m.patterns[static_cast<std::size_t>(pattern)];
        for (int r = 0; r < p.rows; ++r) {
            const ReadCell& c = p.cells[static_cast<std::size_t>(r * m.channels + music::lead_channel)];
            if (c.note < 1 || c.note > 96) continue;
            if (first == 0) first = c.note;
            out.emplace_back(r, c.note - first);
        }
        return out;
    };
    const int tunnel = music::section_of(music::Scene::tunnel).first_pattern;
    int with_lead = 0;
    for (int p = tunnel; p < music::song_pattern_count; ++p) {
        const auto mine = line(p);
        if (mine.size() < 4) continue;
        ++with_lead;
        for (int q = 0; q < p; ++q) EXPECT_NE(mine, line(q)) << "pattern " << p << " repeats pattern " << q;
    }
    EXPECT_GE(with_lead, 5);
}

// Drum hits are played from their first sample: one that starts away from zero clicks.
TEST(Instruments, OneShotsStartAtZero) {
    for (const xm::Instrument& ins : synth::make_instruments()) {
        if (ins.sample.loop != xm::Loop::none) continue;
        SCOPED_TRACE(ins.name);
        ASSERT_FALSE(ins.sample.data.empty());
        EXPECT_EQ(ins.sample.data.front(), 0);
        EXPECT_LT(std::abs(ins.sample.data.back()), 64) << "and they end near zero";
    }
}

// A looped sample joins itself: the step from its loop's last frame back to its first is no
// larger than the largest step inside the loop.
TEST(Instruments, LoopsJoinWithoutAClick) {
    for (const xm::Instrument& ins : synth::make_instruments()) {
        if (ins.sample.loop == xm::Loop::none) continue;
        SCOPED_TRACE(ins.name);
        const auto& d = ins.sample.data;
        const std::size_t start = ins.sample.loop_start, end = start + ins.sample.loop_length;
        ASSERT_LE(end, d.size());
        int largest = 0;
        for (std::size_t i = start; i + 1 < end; ++i) largest = std::max(largest, std::abs(d[i + 1] - d[i]));
        EXPECT_LE(std::abs(d[start] - d[end - 1]), largest);
    }
}

// The bass and the arpeggio are not static waves: each note opens bright and its filter closes,
// so the start of the sample holds far more upper harmonics, against its fundamental, than the
// same part of the tone's cycle in its loop.
TEST(Instruments, BassAndArpeggioOpenBrightAndClose) {
    const std::vector<xm::Instrument> bank = synth::make_instruments();
    for (int number : {synth::instrument_bass, synth::instrument_arp}) {
        const xm::Instrument& ins = bank[static_cast<std::size_t>(number - 1)];
        SCOPED_TRACE(ins.name);
        const auto& d = ins.sample.data;
        // Amplitude of harmonic h of the 128-frame period over a Hann-windowed 1024-frame block.
        auto harmonic = [&](std::size_t at, int h) {
            double re = 0.0, im = 0.0;
            for (std::size_t i = 0; i < 1024; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / 1024.0);
                const double phase = 2.0 * M_PI * h * static_cast<double>(i) / 128.0;
                re += w * d[at + i] * std::cos(phase);
                im += w * d[at + i] * std::sin(phase);
            }
            return std::sqrt(re * re + im * im);
        };
        auto upper_share = [&](std::size_t at) {
            double upper = 0.0, lower = 0.0;
            for (int h = 10; h <= 20; ++h) upper += harmonic(at, h);
            for (int h = 1; h <= 4; ++h) lower += harmonic(at, h);
            return upper / lower;
        };
        const std::size_t start = ins.sample.loop_start, length = ins.sample.loop_length;
        ASSERT_GT(start, 2048u);
        for (std::size_t at : {std::size_t{0}, std::size_t{512}}) {
            const std::size_t same_phase = start + (at + length - start % length) % length;
            ASSERT_LE(same_phase + 1024, start + length);
            EXPECT_GT(upper_share(at), 2.0 * upper_share(same_phase)) << "block at " << at;
        }
    }
}

// The show, played against the module's sync commands at several offsets between the music's
// start and the display frames, goes through all five scenes in one pass of the song and uses
// every behaviour of each.
TEST(Choreography, DrivesEveryBehaviourOfEveryScene) {
    const ReadModule m = read_xm(build(true));
    const Playback p = play(m);
    ASSERT_FALSE(p.events.empty());

    // The cycle's last command is a cut to black on the last row of the song.
    const SyncEvent& last = p.events.back();
    EXPECT_EQ(last.order, m.song_length - 1);
    EXPECT_EQ(last.row, m.patterns[static_cast<std::size_t>(m.orders.back())].rows - 1);
    EXPECT_EQ(last.value & 0x0F, 9);

    for (double offset : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE("start offset " + std::to_string(offset) + " frame");
        const ShowLog log = run_show(p, offset);

        ASSERT_EQ(log.ending_values.size(), 5u);
        EXPECT_EQ(log.ending_values[0], 2);
        EXPECT_EQ(log.ending_values[1] & 0x70, 0x40);
        EXPECT_EQ(log.ending_values[2], 2);
        EXPECT_EQ(log.ending_values[3], 2);
        EXPECT_EQ(log.ending_values[4] & 0x0F, 9);
        EXPECT_GT(log.cycle_end_seconds, p.song_seconds - 0.2) << "the tunnel ends on the song's last row";
        EXPECT_LE(log.cycle_end_seconds, p.song_seconds) << "and before the intro's music starts again";

        // Section lengths near the plan: intro 35-45 s, rotozoomer 50-60, spinner 35-40,
        // still 25-32, tunnel 45-55.
        const double lo[5] = {35, 50, 35, 25, 45}, hi[5] = {45, 60, 40, 32, 55};
        for (int s = 0; s < 5; ++s) {
            const double seconds = log.scene_frames[static_cast<std::size_t>(s)] / frames_per_second;
            EXPECT_GE(seconds, lo[s]) << "scene " << s;
            EXPECT_LE(seconds, hi[s]) << "scene " << s;
        }

        EXPECT_EQ(log.credits, (std::set<int>{3, 4, 5}));
        EXPECT_GT(log.intro_flashes, 0);
        EXPECT_GE(log.zoom_frames, 128) << "the logo shrinks at least to half size";

        EXPECT_TRUE(log.roto_masks.count(0) && log.roto_masks.count(1) && log.roto_masks.count(2) &&
                    log.roto_masks.count(3) && log.roto_masks.count(4));
        EXPECT_TRUE(std::any_of(log.roto_speeds.begin(), log.roto_speeds.end(), [](int s) { return s > 0; }));
        EXPECT_TRUE(std::any_of(log.roto_speeds.begin(), log.roto_speeds.end(), [](int s) { return s < 0; }));
        EXPECT_TRUE(log.roto_speeds.count(0));
        EXPECT_GT(log.roto_flashes, 0);
        EXPECT_EQ(log.plasma, 1);
        EXPECT_GE(log.black_frames, 128) << "the fade to black runs its 128 frames";

        EXPECT_GE(log.freeze_large, 1);
        EXPECT_GE(log.freeze_small, 1);
        EXPECT_GE(log.restarts, 1);
        EXPECT_EQ(log.swings, 1);
        EXPECT_EQ(log.lost_freezes, 0) << "a waiting 5 or 8 was replaced before its moment";
        EXPECT_GT(log.scene_frames[2], 256 + 64) << "the spinner's fade runs out well before the still picture";

        // Flashes on the strong beats only: each decays (64 frames) before the next.
        EXPECT_GE(log.still_flashes, 5);
        EXPECT_GE(log.still_closest_flashes, 64);
        EXPECT_EQ(log.still_resets, 0) << "no value during the still picture's settling phase";

        EXPECT_EQ(log.tunnel_masks.count(0) + log.tunnel_masks.count(1) + log.tunnel_masks.count(2) +
                      log.tunnel_masks.count(3) + log.tunnel_masks.count(4),
                  5u);
        EXPECT_TRUE(std::any_of(log.tunnel_masks.begin(), log.tunnel_masks.end(), [](int k) { return k >= 5; }))
            << "a value that keeps the current mask";
        EXPECT_GE(log.palette_swaps, 2);
        EXPECT_GT(log.new_turns, log.palette_swaps);
        EXPECT_EQ(log.instant_ends, 0);
    }
}

// White flashes over the whole screen are kept for the section starts and the strongest hits: at
// most 24 a cycle, counting the rotozoomer's flash on entry and the tunnel's own, and none in
// the spinner. Each scene still has some.
TEST(Choreography, KeepsTheWhiteFlashesForTheStrongestHits) {
    const ShowLog log = run_show(play(read_xm(build(true))), 0.0);
    const int roto = 1 + log.roto_flashes + log.plasma;
    const int total = log.intro_flashes + roto + log.still_flashes + log.tunnel_flashes;
    std::printf("white flashes: intro %d, rotozoomer %d, still %d, tunnel %d, in all %d\n", log.intro_flashes, roto,
                log.still_flashes, log.tunnel_flashes, total);
    EXPECT_LE(total, 24);
    EXPECT_GT(log.intro_flashes, 0);
    EXPECT_GT(log.roto_flashes, 0);
    EXPECT_GT(log.tunnel_flashes, 1);
}

// The model above does catch a misplaced command: a value sent while a 5 waits for its moment.
TEST(Choreography, ModelCatchesAFreezeReplacedTooEarly) {
    ReadModule m = read_xm(build(true));
    const int spinner = music::section_of(music::Scene::spinner).first_pattern;
    ReadPattern& first = m.patterns[static_cast<std::size_t>(spinner)];
    // The spinner's first 5 sits at row 4 and takes effect near row 12; a 1 at row 8 replaces it.
    ASSERT_EQ(first.cells[static_cast<std::size_t>(4 * m.channels + music::sync_channel)].param, 5);
    ReadCell& intruder = first.cells[static_cast<std::size_t>(8 * m.channels + music::sync_channel)];
    intruder.effect = sync_effect;
    intruder.param = 1;

    const ShowLog log = run_show(play(m), 0.0);
    EXPECT_EQ(log.lost_freezes, 1);
}

#ifdef MAKE_MUSIC_HAVE_LIBXMP
// One pass of the song through libxmp at 44.1 kHz, 16-bit stereo, with only the given channels
// heard (all when none are given).
std::vector<std::int16_t> render(std::vector<std::uint8_t> file, const std::vector<int>& only = {}) {
    std::vector<std::int16_t> out;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, file.data(), static_cast<long>(file.size())) != 0) {
        xmp_free_context(ctx);
        ADD_FAILURE() << "libxmp cannot load the module";
        return out;
    }
    xmp_start_player(ctx, 44100, 0);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    if (!only.empty())
        for (int ch = 0; ch < music::song_channel_count; ++ch)
            xmp_channel_mute(ctx, ch, std::find(only.begin(), only.end(), ch) == only.end() ? 1 : 0);
    xmp_frame_info info;
    for (;;) {
        if (xmp_play_frame(ctx) != 0) break;
        xmp_get_frame_info(ctx, &info);
        if (info.loop_count > 0) break;
        const auto* samples = static_cast<const std::int16_t*>(info.buffer);
        out.insert(out.end(), samples, samples + info.buffer_size / 2);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return out;
}

// Mean power, in dB of full scale, of the 100 ms blocks in which the sound is above -50 dBFS:
// the level of a part while it plays.
double playing_level(const std::vector<std::int16_t>& stereo) {
    constexpr std::size_t block_samples = 4410 * 2;
    double sum = 0.0;
    int blocks = 0;
    for (std::size_t at = 0; at + block_samples <= stereo.size(); at += block_samples) {
        double power = 0.0;
        for (std::size_t i = at; i < at + block_samples; ++i) power += (stereo[i] / 32768.0) * (stereo[i] / 32768.0);
        power /= block_samples;
        if (power < 1e-5) continue;
        sum += power;
        ++blocks;
    }
    return blocks == 0 ? -200.0 : 10.0 * std::log10(sum / blocks);
}

// The melody is heard: the lead, while it plays, within 6 dB of the bass.
TEST(Mix, LeadSitsNearTheBass) {
    const std::vector<std::uint8_t> file = build(false);
    const double lead = playing_level(render(file, {music::lead_channel}));
    const double bass = playing_level(render(file, {music::bass_channel}));
    std::printf("while playing: lead %.1f dBFS, bass %.1f dBFS\n", lead, bass);
    EXPECT_LT(std::fabs(lead - bass), 6.0);
}

// The song ends on a hit that dies away with the picture: the sound is near silence in its last
// tenth of a second, so the loop back to the intro's quiet pads cuts nothing off, but that
// silence is no longer than a beat (4 rows, 0.44 s): the chord still sounds half a beat later.
TEST(Mix, EndingDiesAwayWithinTheLastBeat) {
    const std::vector<std::int16_t> sound = render(build(false));
    ASSERT_GT(sound.size(), 44100u * 2 * 10);
    // The sound from `seconds_before_end` before the end on, for `seconds`.
    auto block = [&](double seconds_before_end, double seconds) {
        const long from = static_cast<long>(std::lround(44100 * seconds_before_end)) * 2;
        const long length = static_cast<long>(std::lround(44100 * seconds)) * 2;
        return std::vector<std::int16_t>(sound.end() - from, sound.end() - from + length);
    };
    const double beat = 4.0 * music::song_speed * 2.5 / music::song_tempo;
    EXPECT_LT(playing_level(block(0.1, 0.1)), -45.0);
    EXPECT_GT(playing_level(block(beat + 0.1, 0.1)), -45.0) << "sound a beat before the loop";
    EXPECT_GT(playing_level(block(2.2, 1.0)), -25.0) << "the final chord itself is loud";
}

// The piece has an arc: the tunnel's final chorus is the loudest section, the still picture sits
// 3 to 6 dB below it and the intro starts far quieter still.
TEST(Mix, SectionsRiseAndFallTowardTheTunnel) {
    const std::vector<std::int16_t> sound = render(build(false));
    const Playback p = play(read_xm(build(false)));
    // Section boundaries in seconds from the rows' times.
    std::vector<double> starts;
    double t = 0.0;
    const double row = music::song_speed * 2.5 / music::song_tempo;
    for (int pattern = 0; pattern < music::song_pattern_count; ++pattern) {
        for (const music::Section& s : music::sections)
            if (s.first_pattern == pattern) starts.push_back(t);
        t += music::pattern_rows(pattern) * row;
    }
    starts.push_back(t);
    ASSERT_NEAR(t, p.song_seconds, 0.5);
    std::vector<double> level;
    for (std::size_t s = 0; s < 5; ++s) {
        const auto from = static_cast<std::size_t>(starts[s] * 44100) * 2;
        const auto to = std::min(sound.size(), static_cast<std::size_t>(starts[s + 1] * 44100) * 2);
        level.push_back(playing_level(
            std::vector<std::int16_t>(sound.begin() + static_cast<long>(from), sound.begin() + static_cast<long>(to))));
        std::printf("section %zu: %.1f dBFS\n", s, level.back());
    }
    for (std::size_t s = 0; s < 4; ++s) EXPECT_LT(level[s], level[4]) << "section " << s;
    EXPECT_GE(level[4] - level[3], 3.0);
    EXPECT_LE(level[4] - level[3], 6.0);
    EXPECT_GE(level[4] - level[0], 6.0);
}

TEST(Module, LibxmpLoadsItWithTheExpectedLength) {
    std::vector<std::uint8_t> file = build(true);
    const Playback p = play(read_xm(file));

    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, file.data(), static_cast<long>(file.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    EXPECT_EQ(info.mod->chn, music::song_channel_count);
    EXPECT_EQ(info.mod->len, music::song_pattern_count);
    EXPECT_EQ(info.mod->rst, 0);
    EXPECT_EQ(info.mod->spd, music::song_speed);
    EXPECT_EQ(info.mod->bpm, music::song_tempo);
    EXPECT_EQ(info.mod->ins, synth::instrument_kinds);
    EXPECT_NEAR(info.seq_data[0].duration / 1000.0, p.song_seconds, 0.5);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}
#endif

}  // namespace
