// Whole cycles of the show through demo-capture: scenes in order, syncs in
// their frames, identical outputs, clips and the closing screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "data/assets.h"
#include "platform/capture/tests/capture_run.h"
#include "platform/capture/tests/video_probe.h"

using namespace capture_test;

namespace {

constexpr uint64_t rate = 44100;
// The sound's rate when a video is made.
constexpr uint64_t video_rate = 48000;

// Sample frames made by the end of display frame n at 125875/1796 Hz.
uint64_t samples_by(uint64_t n, uint64_t at_rate = rate) { return n * at_rate * 1796 / 125875; }

#define REQUIRE_SHOW()                                                                        \
    do {                                                                                      \
        ASSERT_TRUE(show_files_present())                                                     \
            << "the show's files are missing from " SHOW_DIR "; build the show target first"; \
    } while (0)

using ValueTest = std::function<bool(unsigned)>;

struct SceneEnd {
    const char* scene;
    ValueTest ends;
};

const SceneEnd cycle[] = {
    {"intro", [](unsigned v) { return v == 2; }},
    {"rotozoomer", [](unsigned v) { return (v & 0x70) == 0x40; }},
    {"spinner", [](unsigned v) { return v == 2; }},
    {"still", [](unsigned v) { return v == 2; }},
    {"tunnel", [](unsigned v) { return v == 0x4F || (v & 0x0F) == 9; }},
};

// Index in `syncs` of each scene's ending value, in cycle order, or -1.
std::vector<long> scene_ends(const std::vector<SyncLine>& syncs) {
    std::vector<long> ends;
    size_t at = 0;
    for (const SceneEnd& scene : cycle) {
        while (at < syncs.size() && !scene.ends(syncs[at].value)) ++at;
        ends.push_back(at < syncs.size() ? static_cast<long>(at) : -1);
        if (at < syncs.size()) ++at;
    }
    return ends;
}

bool closing_screen_printed(const std::string& out) {
    return out.rfind("Vexalune by ZUXEN\n\nCode      Graphics   Music\n", 0) == 0 &&
           out.find("\nGreets go out to:\n") != std::string::npos;
}

// One full cycle with its sync log, from which the other tests find the
// frames of each scene.
struct FullCycle {
    RunResult run;
    std::vector<SyncLine> syncs;
    std::vector<long> ends;
    std::string header;
    Wav wav;
};

FullCycle run_full_cycle(const ScratchDir& dir, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> words{"--dir", SHOW_DIR, "--syncs", "syncs.csv", "--wav", "sound.wav"};
    words.insert(words.end(), extra.begin(), extra.end());
    FullCycle cycle;
    cycle.run = run_capture(dir, words);
    cycle.syncs = read_syncs(dir / "syncs.csv", cycle.header);
    cycle.ends = scene_ends(cycle.syncs);
    cycle.wav = read_wav(dir / "sound.wav");
    return cycle;
}

TEST(CaptureShow, OneCycleEndsEverySceneOnItsValueInOrder) {
    REQUIRE_SHOW();
    ScratchDir dir;
    const FullCycle full = run_full_cycle(dir);
    ASSERT_EQ(full.run.status, 0) << full.run.err;
    EXPECT_TRUE(closing_screen_printed(full.run.out)) << full.run.out;
    EXPECT_EQ(full.header, "frame,sample,order,pattern,row,channel,value");
    ASSERT_FALSE(full.syncs.empty());
    for (size_t i = 0; i < std::size(cycle); ++i) EXPECT_GE(full.ends[i], 0) << cycle[i].scene << " never ended";
    // The tunnel's ending value is the last sync the show heard.
    EXPECT_EQ(full.ends.back(), static_cast<long>(full.syncs.size()) - 1);

    // Each sync was delivered in the display frame holding its sample, in
    // time order, ascending channels within one row.
    for (size_t i = 0; i < full.syncs.size(); ++i) {
        const SyncLine& s = full.syncs[i];
        EXPECT_LE(samples_by(s.frame), s.sample) << i;
        EXPECT_LT(s.sample, samples_by(s.frame + 1)) << i;
        if (i == 0) continue;
        EXPECT_LE(full.syncs[i - 1].sample, s.sample) << i;
        if (full.syncs[i - 1].sample == s.sample) {
            EXPECT_LT(full.syncs[i - 1].channel, s.channel) << i;
        }
    }

    // The sound covers whole display frames, up to shortly after the last sync.
    ASSERT_TRUE(full.wav.valid);
    EXPECT_EQ(full.wav.channels, 2u);
    EXPECT_EQ(full.wav.rate, rate);
    EXPECT_EQ(full.wav.bits, 16u);
    const uint64_t last_frame = full.syncs.back().frame;
    uint64_t frames = last_frame + 1;
    while (samples_by(frames) < full.wav.frames) ++frames;
    EXPECT_EQ(samples_by(frames), full.wav.frames);
    EXPECT_LT(frames, last_frame + 5 * 70) << "the show ran on long after the tunnel's end";
}

TEST(CaptureShow, SameFilesAndOptionsGiveIdenticalOutputs) {
    REQUIRE_SHOW();
    ScratchDir first_dir;
    const FullCycle first = run_full_cycle(first_dir, {"--seed", "200"});
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    ASSERT_GE(first.ends[3], 0);
    // 151 frames of the tunnel, the one scene that draws random numbers
    // (its turns), around the first sync the tunnel is given, so that the
    // clip holds a sync as well as frames that depend on the seed.
    const size_t tunnel_start = static_cast<size_t>(first.ends[3]);
    ASSERT_LT(tunnel_start + 1, first.syncs.size());
    const uint64_t first_tunnel_sync = first.syncs[tunnel_start + 1].frame;
    const uint64_t tunnel = std::max(first.syncs[tunnel_start].frame + 1, first_tunnel_sync - 75);
    const std::string range = std::to_string(tunnel) + ":" + std::to_string(tunnel + 150);

    ScratchDir a, b;
    const std::vector<std::string> words{"--seed", "200", "--frames", "frames", "--range", range};
    const FullCycle run_a = run_full_cycle(a, words);
    const FullCycle run_b = run_full_cycle(b, words);
    ASSERT_EQ(run_a.run.status, 0) << run_a.run.err;
    ASSERT_EQ(run_b.run.status, 0) << run_b.run.err;
    EXPECT_EQ(run_a.run.out, run_b.run.out);
    EXPECT_TRUE(read_bytes(a / "syncs.csv") == read_bytes(b / "syncs.csv"));
    EXPECT_TRUE(read_bytes(a / "sound.wav") == read_bytes(b / "sound.wav"));

    // The range cuts the sound and the sync log to the same frames, and
    // leaves what is in them as the whole run has it: the sound begins on
    // the first sample of the first frame.
    const std::vector<uint8_t> whole_sound = read_bytes(first_dir / "sound.wav");
    const std::vector<uint8_t> clip_sound = read_bytes(a / "sound.wav");
    ASSERT_TRUE(run_a.wav.valid);
    EXPECT_EQ(run_a.wav.frames, samples_by(tunnel + 151) - samples_by(tunnel));
    ASSERT_GE(whole_sound.size(), 44 + samples_by(tunnel + 151) * 4);
    EXPECT_TRUE(std::equal(clip_sound.begin() + 44, clip_sound.end(),
                           whole_sound.begin() + 44 + static_cast<long>(samples_by(tunnel) * 4)));
    std::vector<SyncLine> expected_syncs;
    for (const SyncLine& s : first.syncs)
        if (s.frame >= tunnel && s.frame <= tunnel + 150) expected_syncs.push_back(s);
    ASSERT_EQ(run_a.syncs.size(), expected_syncs.size());
    ASSERT_FALSE(expected_syncs.empty());
    for (size_t i = 0; i < expected_syncs.size(); ++i) {
        EXPECT_EQ(run_a.syncs[i].frame, expected_syncs[i].frame) << i;
        EXPECT_EQ(run_a.syncs[i].sample, expected_syncs[i].sample) << i;
        EXPECT_EQ(run_a.syncs[i].value, expected_syncs[i].value) << i;
    }

    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(a / "frames")) {
        const fs::path other = b / "frames" / entry.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        EXPECT_TRUE(read_bytes(entry.path()) == read_bytes(other)) << entry.path().filename();
        ++compared;
    }
    EXPECT_EQ(compared, 151u);
    EXPECT_TRUE(
        fs::exists(a / "frames" /
                   ("frame-" + std::string(6 - std::to_string(tunnel).size(), '0') + std::to_string(tunnel) + ".png")));
}

TEST(CaptureShow, StillSceneFrameHoldsThePicturesColourIndices) {
    REQUIRE_SHOW();
    ScratchDir dir;
    const FullCycle full = run_full_cycle(dir);
    ASSERT_EQ(full.run.status, 0) << full.run.err;
    ASSERT_GE(full.ends[3], 0);
    // The still picture is shown from the spinner's end to its own.
    const uint64_t from = full.syncs[static_cast<size_t>(full.ends[2])].frame;
    const uint64_t to = full.syncs[static_cast<size_t>(full.ends[3])].frame;
    ASSERT_GT(to, from + 10);
    const uint64_t middle = (from + to) / 2;
    const std::string frame = std::to_string(middle);
    const RunResult run = run_capture(dir, {"--dir", SHOW_DIR, "--frames", "frames", "--range", frame + ":" + frame});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<fs::path> written{fs::directory_iterator(dir / "frames"), fs::directory_iterator{}};
    ASSERT_EQ(written.size(), 1u);
    const IndexedPng png = read_indexed_png(written[0]);
    ASSERT_TRUE(png.valid) << written[0];
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    ASSERT_EQ(png.palette.size(), 768u);

    // The picture the program prepared from the show's files.
    const fs::path here = fs::current_path();
    fs::current_path(SHOW_DIR);
    prepare_assets();
    fs::current_path(here);
    ASSERT_EQ(png.indices.size(), 64000u);
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), still_image));

    // Every colour is a 6-bit DAC component scaled to 8 bits, rounded.
    std::vector<bool> scaled(256, false);
    for (int c = 0; c < 64; ++c) scaled[static_cast<size_t>((c * 255 + 31) / 63)] = true;
    for (size_t i = 0; i < png.palette.size(); ++i) EXPECT_TRUE(scaled[png.palette[i]]) << "palette byte " << i;
    EXPECT_TRUE(std::any_of(png.palette.begin(), png.palette.end(), [](uint8_t v) { return v != 0; }));
}

class CaptureEscape : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CaptureEscape, EndsTheShowAtTheChosenFrameWithTheClosingScreen) {
    REQUIRE_SHOW();
    ScratchDir dir;
    std::vector<std::string> words{"--dir", SHOW_DIR, "--wav", "sound.wav", "--syncs", "syncs.csv"};
    words.insert(words.end(), GetParam().begin(), GetParam().end());
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(closing_screen_printed(run.out)) << run.out;
    // Exactly 700 display frames of sound.
    const Wav wav = read_wav(dir / "sound.wav");
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.frames, samples_by(700));
    std::string header;
    const std::vector<SyncLine> syncs = read_syncs(dir / "syncs.csv", header);
    ASSERT_FALSE(syncs.empty());
    EXPECT_LT(syncs.back().frame, 700u);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CaptureEscape,
                         ::testing::Values(std::vector<std::string>{"--max-frames", "700"},
                                           std::vector<std::string>{"--max-frames", "700", "--", "-loop"},
                                           std::vector<std::string>{"--max-frames", "700", "-loop"},
                                           std::vector<std::string>{"--max-frames=700", "5"}));

struct VideoCase {
    const char* file;
    const char* audio_codec;
    const char* pixel_format;
    bool exact_frame_rate;  // Matroska keeps time in milliseconds
    uint64_t sound_slack;   // AAC comes in blocks of 1024 samples
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.file; }

class CaptureVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(CaptureVideo, HasTheDisplayRateFrameCountAndSound) {
    REQUIRE_SHOW();
    ASSERT_EQ(std::system("ffprobe -version > /dev/null 2>&1"), 0) << "ffprobe is needed";
    const VideoCase& c = GetParam();
    ScratchDir dir;
    constexpr uint64_t frames = 140;
    const std::vector<std::string> words{"--dir", SHOW_DIR, "--video", c.file, "--max-frames", std::to_string(frames)};
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(closing_screen_printed(run.out));
    const fs::path video = dir / c.file;
    ASSERT_TRUE(fs::exists(video));
    // No part files are left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

    EXPECT_EQ(probe(video, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probe(video, "v:0", "width"), "1600");
    EXPECT_EQ(probe(video, "v:0", "height"), "1200");
    EXPECT_EQ(probe(video, "v:0", "pix_fmt"), c.pixel_format);
    if (c.exact_frame_rate) {
        EXPECT_EQ(probe(video, "v:0", "r_frame_rate"), "125875/1796");
    }
    EXPECT_EQ(probe(video, "v:0", "nb_read_frames", "-count_frames"), std::to_string(frames));
    EXPECT_EQ(probe(video, "a:0", "codec_name"), c.audio_codec);
    EXPECT_EQ(probe(video, "a:0", "sample_rate"), std::to_string(video_rate));
    EXPECT_EQ(probe(video, "a:0", "channels"), "2");
    const uint64_t sound = decoded_sound_frames(video, video_rate);
    const uint64_t expected = samples_by(frames, video_rate);
    EXPECT_LE(sound, expected + c.sound_slack) << "expected " << expected;
    EXPECT_GE(sound + c.sound_slack, expected) << "expected " << expected;

    ScratchDir again;
    ASSERT_EQ(run_capture(again, words).status, 0);
    EXPECT_TRUE(read_bytes(video) == read_bytes(again / c.file)) << "a second run gave another file";
}

INSTANTIATE_TEST_SUITE_P(Containers, CaptureVideo,
                         ::testing::Values(VideoCase{"show.mp4", "aac", "yuv420p", true, 1024},
                                           VideoCase{"show.mkv", "flac", "yuv444p", false, 0}),
                         [](const ::testing::TestParamInfo<VideoCase>& info) {
                             return std::string(info.param.file).substr(5);
                         });

// The mean PSNR (dB, all three colours) of the video against the lossless
// frames in `frames` from frame `first` on, both as planar 8-bit RGB at
// 1600x1200: the video decoded as it is tagged (BT.709, limited range), the
// frames' pixels repeated 5x6. 0 when ffmpeg gives no figure.
double video_psnr(const fs::path& video, const fs::path& frames, uint64_t first) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -i " + quoted(video) + " -framerate 125875/1796 -start_number " +
        std::to_string(first) + " -i " + quoted((frames / "frame-%06d.png").string()) +
        " -lavfi '[0:v]scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,"
        "format=gbrp,settb=AVTB,setpts=N[d];[1:v]format=gbrp,scale=1600:1200:flags=neighbor,format=gbrp,"
        "settb=AVTB,setpts=N[r];[d][r]psnr=shortest=1' -fps_mode passthrough -f null - 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    const size_t at = out.find(" average:");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 9);
}

struct ClipCase {
    const char* name;
    uint64_t first, last;
    double min_psnr;  // above what the earlier encoder (veryfast, CRF 18) reaches on these frames
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class CaptureVideoClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CaptureVideoClip, IsFaithfulToTheFramesAndTheSameEachRun) {
    REQUIRE_SHOW();
    const ClipCase& c = GetParam();
    const std::string range = std::to_string(c.first) + ":" + std::to_string(c.last);
    const std::vector<std::string> words{"--dir",  SHOW_DIR,  "--video", "clip.mp4",  "--frames",
                                         "frames", "--range", range,     "--threads", "2"};
    ScratchDir dir, again;
    const RunResult run = run_capture(dir, words);
    ASSERT_EQ(run.status, 0) << run.err;
    const uint64_t frames = c.last - c.first + 1;
    EXPECT_EQ(probe(dir / "clip.mp4", "v:0", "nb_read_frames", "-count_frames"), std::to_string(frames));
    const uint64_t sound = decoded_sound_frames(dir / "clip.mp4", video_rate);
    const uint64_t expected = samples_by(c.last + 1, video_rate) - samples_by(c.first, video_rate);
    EXPECT_LE(sound, expected + 1024);
    EXPECT_GE(sound + 1024, expected);

    const double psnr = video_psnr(dir / "clip.mp4", dir / "frames", c.first);
    EXPECT_GE(psnr, c.min_psnr);

    ASSERT_EQ(run_capture(again, words).status, 0);
    EXPECT_TRUE(read_bytes(dir / "clip.mp4") == read_bytes(again / "clip.mp4")) << "a second run gave another file";
}

// The two scenes that change every pixel every frame, the hardest to encode.
// The tunnel's clip starts 1293 frames into the scene, where its floor was measured.
// The rotozoomer's clip shows the plasma through the rings mask: the earlier
// encoder reaches 30.5 dB on it.
INSTANTIATE_TEST_SUITE_P(Scenes, CaptureVideoClip,
                         ::testing::Values(ClipCase{"rotozoomer", 5000, 5059, 30.9},
                                           ClipCase{"tunnel", 12498, 12557, 33.8}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

struct BadUse {
    const char* name;
    std::vector<std::string> words;
    const char* environment;
    const char* message_part;
};

void PrintTo(const BadUse& c, std::ostream* os) { *os << c.name; }

class CaptureBadUse : public ::testing::TestWithParam<BadUse> {};

TEST_P(CaptureBadUse, IsRefusedWithNothingWritten) {
    const BadUse& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> words{"--dir", SHOW_DIR};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const RunResult run = run_capture(dir, words, c.environment);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 0)
        << "files left in " << dir.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBadUse,
    ::testing::Values(
        BadUse{"loop_without_limit", {"--syncs", "s.csv", "-loop"}, "", "run for ever"},
        BadUse{"negative_count_without_limit", {"--wav", "a.wav", "--", "-3"}, "", "run for ever"},
        BadUse{"unknown_option", {"--max-frames", "10", "--colour"}, "", "unknown option --colour"},
        BadUse{"unwritable_wav", {"--syncs", "s.csv", "--wav", "/nonexistent-dir/a.wav"}, "", "cannot write"},
        BadUse{"unwritable_syncs", {"--wav", "a.wav", "--syncs", "/nonexistent-dir/s.csv"}, "", "cannot write"},
        BadUse{"no_ffmpeg", {"--syncs", "s.csv", "--video", "v.mp4"}, "PATH=/nonexistent-dir", "ffmpeg"},
        BadUse{"unknown_container", {"--video", "v.avi"}, "", ".mkv"},
        BadUse{"missing_show_dir", {"--wav", "a.wav", "--dir", "/nonexistent-dir"}, "", "does not exist"},
        BadUse{"unknown_quality", {"--video", "v.mp4", "--quality", "fine"}, "", "--quality"},
        BadUse{"lossless_mp4", {"--video", "v.mp4", "--quality", "lossless"}, "", ".mkv"},
        BadUse{"lossless_size", {"--video", "v.mkv", "--quality", "lossless", "--size", "3200x2400"}, "", "320x200"}),
    [](const ::testing::TestParamInfo<BadUse>& info) { return std::string(info.param.name); });

}  // namespace
