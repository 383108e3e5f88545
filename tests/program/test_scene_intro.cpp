// The intro: the title's fade-in, the credit pictures on their two waves
// with flashes, the logo zoom, and how the music ends the scene.
#include <algorithm>
#include <string>

#include "scene_fixture.h"

namespace {

class IntroTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(title_image, sizeof title_image, 1);
        fill_palette_pattern(title_palette, 1);
        fill_pattern(credit_code_image, 64000, 2);
        fill_pattern(credit_graphics_image, 64000, 3);
        fill_pattern(credit_music_image, 64000, 4);
        // Transparent holes in the credits: colour 0 on every fifth pixel.
        for (uint8_t* picture : {credit_code_image, credit_graphics_image, credit_music_image})
            for (int j = 0; j < 64000; j += 5) picture[j] = 0;
        fill_pattern(logo_texture, sizeof logo_texture, 5);
        fill_palette(fade_target, 0);
    }
};

// The credits worked out directly, column by column and row by row, with
// the layer kept from pass to pass.
struct CreditsModel {
    Picture layer = Picture(64000, 0);

    Picture frame(const uint8_t* credit_picture, int column_phase, int row_phase) {
        Picture out = picture_of(title_image);
        if (credit_picture == nullptr) return out;
        for (int x = 0; x < 320; ++x) {
            const int d = sin_fixed[(2 * (column_phase + x)) % 360] >> 5;
            if (x + d < 0 || x + d > 319) continue;
            for (int y = 0; y < 200; ++y) layer[y * 320 + x] = credit_picture[y * 320 + x + d];
        }
        for (int y = 20; y <= 179; ++y) {
            const int r = y + (sin_fixed[(4 * (row_phase + y)) % 360] >> 5);
            if (r < 0 || r > 199) continue;
            for (int x = 0; x < 320; ++x)
                if (layer[r * 320 + x] != 0) out[y * 320 + x] = layer[r * 320 + x];
        }
        return out;
    }
};

// The logo over the title with texture step s, straight from the formulas.
Picture zoom_reference(int32_t s) {
    Picture out = picture_of(title_image);
    for (int y = 0; y < 200; ++y) {
        const int32_t v = s * (100 - y);
        if (v <= -16384 || v >= 16384) continue;
        for (int x = 0; x < 320; ++x) {
            const int32_t u = s * (160 - x);
            if (u <= -32768 || u >= 32768) continue;
            const uint8_t t = logo_texture[((v + 16384) >> 8) * 256 + (u >> 8) + 128];
            if (t != 0) out[y * 320 + x] = t;
        }
    }
    return out;
}

struct FadeInCase {
    int32_t entry_level;
    std::vector<int32_t> levels;  // of the palette uploads, one per frame
};

std::vector<int32_t> levels_down_from(int32_t start, int32_t step) {
    std::vector<int32_t> out;
    for (int32_t level = start; level > 0; level -= step) out.push_back(level);
    out.push_back(0);
    return out;
}

class IntroFadeIn : public IntroTest, public ::testing::WithParamInterface<FadeInCase> {};

TEST_P(IntroFadeIn, ShowsTheTitleOnceAndFadesItInOneStepPerFrame) {
    fade_level = GetParam().entry_level;
    scripted::add_sync(80, 2);
    run_scene(scene_intro);

    // The title goes straight to the display before any colour changes.
    ASSERT_FALSE(scripted::frame_uploads().empty());
    EXPECT_EQ(scripted::frame_uploads()[0].frame, 0u);
    EXPECT_EQ(scripted::frame_uploads()[0].pixels, picture_of(title_image));
    const auto& calls = scripted::calls();
    EXPECT_LT(std::find(calls.begin(), calls.end(), "upload_frame"),
              std::find(calls.begin(), calls.end(), "palette_upload"));

    // The fade runs toward the black that start-up left in fade_target.
    const Palette black = solid(0);
    const auto& uploads = scripted::palette_uploads();
    const auto& levels = GetParam().levels;
    ASSERT_EQ(uploads.size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(uploads[i].frame, i + 1);
        EXPECT_EQ(uploads[i].colours, faded(title_palette, black.data(), levels[i])) << "upload " << i;
    }
    EXPECT_EQ(fade_level, 0);
}

INSTANTIATE_TEST_SUITE_P(EntryLevels, IntroFadeIn,
                         ::testing::Values(FadeInCase{256, levels_down_from(252, 4)},  // first cycle: 64 frames
                                           FadeInCase{6, {2, 0}},  // not a multiple of 4: clamped to 0
                                           FadeInCase{0, {}}),
                         [](const auto& info) { return "from_" + std::to_string(info.param.entry_level); });

struct BacklogCase {
    uint32_t frames_behind;  // frames the previous scene left without steps
};

class IntroCatchUp : public IntroTest, public ::testing::WithParamInterface<BacklogCase> {};

TEST_P(IntroCatchUp, FirstCreditsPassMakesUpForTheFadeInAndTheBacklog) {
    const uint32_t behind = GetParam().frames_behind;
    frame_count.store(behind);
    frames_seen = 0;
    fade_level = 256;
    // The fade-in takes frames 1 to 64; the first credits pass presents at
    // frame 65 and then takes every step since frames_seen.
    scripted::add_sync(65, 3);
    scripted::add_sync(67, 2);
    run_scene(scene_intro);

    const int steps = static_cast<int>(65 + behind);
    CreditsModel model;
    EXPECT_EQ(differing_pixels(frame_presented_at(66), model.frame(credit_code_image, steps % 360, 2 * steps % 360)),
              0);
    EXPECT_EQ(frames_seen, frame_count.load());
}

INSTANTIATE_TEST_SUITE_P(Backlogs, IntroCatchUp, ::testing::Values(BacklogCase{0}, BacklogCase{10}, BacklogCase{300}),
                         [](const auto& info) { return std::to_string(info.param.frames_behind) + "_behind"; });

TEST_F(IntroTest, CreditsFollowTheMusicWithFlashes) {
    fade_level = 0;  // no fade-in: the credits start at frame 0
    struct Sync {
        uint32_t frame;
        uint32_t value;
    };
    const std::vector<Sync> script = {{5, 3}, {10, 1}, {15, 4}, {20, 7}, {25, 5}, {30, 5}, {40, 2}};
    for (const Sync& sync : script) scripted::add_sync(sync.frame, sync.value);
    run_scene(scene_intro);

    // Pass k sees what arrived up to frame k, draws with phases (k, 2k) and
    // presents at frame k + 1.
    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 41u);  // the title, then passes 0 to 39
    CreditsModel model;
    const uint8_t* picture = nullptr;
    int32_t level = 0;
    bool dirty = false;
    std::vector<std::pair<uint32_t, int32_t>> expected_uploads;
    for (uint32_t k = 0; k < 40; ++k) {
        for (const Sync& sync : script) {
            if (sync.frame != k || sync.value < 3) continue;
            level = 256;
            if (sync.value == 3) picture = credit_code_image;
            if (sync.value == 4) picture = credit_graphics_image;
            if (sync.value == 5) picture = credit_music_image;
        }
        EXPECT_EQ(differing_pixels(frames[k + 1], model.frame(picture, k % 360, 2 * k % 360)), 0) << "pass " << k;
        if (dirty) expected_uploads.emplace_back(k + 1, level);
        dirty = level != 0;
        if (level != 0) level -= 4;
    }

    const Palette white = solid(63);
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), expected_uploads.size());
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].frame, expected_uploads[i].first);
        EXPECT_EQ(uploads[i].colours, faded(title_palette, white.data(), expected_uploads[i].second))
            << "upload at frame " << uploads[i].frame;
    }
    // The first flash, from frame 5: 252 at frame 7, full white again at
    // frame 16 when the 4 restarts it.
    EXPECT_EQ(expected_uploads.front(), std::make_pair(7u, 252));
    EXPECT_NE(std::find(expected_uploads.begin(), expected_uploads.end(), std::make_pair(16u, 256)),
              expected_uploads.end());
}

TEST_F(IntroTest, TwoDuringTheCreditsEndsTheSceneWithoutTheZoom) {
    fade_level = 0;
    scripted::add_sync(8, 3);
    scripted::add_sync(12, 2);
    run_scene(scene_intro);

    EXPECT_EQ(scripted::current_frame(), 12u);
    EXPECT_EQ(read_sync(), 2);
    EXPECT_EQ(palette_of(base_palette), palette_of(title_palette));
    EXPECT_EQ(palette_of(fade_target), solid(63));
    // The flash seen by pass 8 is handed on after the steps of passes 8 to
    // 11.
    EXPECT_EQ(fade_level, 256 - 4 * 4);
    EXPECT_EQ(palette_dirty, 1);
}

TEST_F(IntroTest, ZoomShrinksTheLogoTowardTheCentre) {
    fade_level = 0;
    scripted::add_sync(10, 6);
    scripted::add_sync(320, 2);
    run_scene(scene_intro);

    // Zoom pass n presents at frame 11 + n with s = -4n.
    const uint8_t centre_texel = logo_texture[64 * 256 + 128];
    ASSERT_NE(centre_texel, 0);
    EXPECT_EQ(frame_presented_at(11), Picture(64000, centre_texel));

    // After 64 steps (s = -256) the logo is 1:1: texel (c, r) at screen
    // (c + 32, r + 36), columns 33 to 287 and rows 37 to 163.
    const Picture one_to_one = frame_presented_at(11 + 64);
    ASSERT_EQ(one_to_one.size(), 64000u);
    int logo_pixels = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int j = y * 320 + x;
            const bool inside = x >= 33 && x <= 287 && y >= 37 && y <= 163;
            const uint8_t texel = inside ? logo_texture[(y - 36) * 256 + (x - 32)] : 0;
            const uint8_t expected = texel != 0 ? texel : title_image[j];
            if (one_to_one[j] != expected) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                return;
            }
            logo_pixels += inside && texel != 0;
        }
    EXPECT_GT(logo_pixels, 30000);

    for (uint32_t n : {1u, 2u, 3u, 10u, 100u, 250u, 308u})
        EXPECT_EQ(differing_pixels(frame_presented_at(11 + n), zoom_reference(-4 * static_cast<int32_t>(n))), 0)
            << "zoom pass " << n;

    // The flash started by the 6 runs out at 4 per step; the zoom starts
    // none of its own.
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), 64u);
    const Palette white = solid(63);
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].frame, 12 + i);
        EXPECT_EQ(uploads[i].colours, faded(title_palette, white.data(), 252 - 4 * static_cast<int32_t>(i)));
    }
    EXPECT_EQ(read_sync(), 2);
    EXPECT_EQ(scripted::current_frame(), 320u);
}

TEST_F(IntroTest, ZoomAtTheStartKeepsTheTitleWhereTheCentreTexelIsEmpty) {
    logo_texture[64 * 256 + 128] = 0;
    fade_level = 0;
    scripted::add_sync(3, 6);
    scripted::add_sync(5, 2);
    run_scene(scene_intro);
    EXPECT_EQ(frame_presented_at(4), picture_of(title_image));
}

TEST_F(IntroTest, ZoomIgnoresOtherValuesAndClearsThem) {
    fade_level = 0;
    scripted::add_sync(3, 6);
    scripted::add_sync(10, 4);  // no flash, no credits in the zoom
    scripted::add_sync(12, 2);
    run_scene(scene_intro);
    // Only the flash of the 6 shows: uploads at frames 5 to 12, falling.
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), 8u);
    EXPECT_EQ(uploads.back().frame, 12u);
    EXPECT_EQ(uploads.back().colours, faded(title_palette, solid(63).data(), 256 - 4 * 8));
    EXPECT_EQ(differing_pixels(frame_presented_at(12), zoom_reference(-4 * 8)), 0);
}

// Presented frames of a run whose zoom starts at frame 1, at this pace.
std::vector<Picture> zoom_run(std::vector<int> frames_per_wait) {
    scripted::set_frames_per_wait(std::move(frames_per_wait));
    fade_level = 0;
    scripted::add_sync(1, 6);
    scripted::add_sync(200, 2);
    scene_intro();
    return presented_frames();
}

TEST_F(IntroTest, SlowMachineZoomsAtTheSameSpeed) {
    const auto fast = zoom_run({1});
    reset_program_state();
    start_clock_and_music();
    const auto slow = zoom_run({3});
    // At 3 frames a pass the zoom takes 3 steps a pass: slow zoom pass n
    // shows what fast zoom pass 3n showed. Frame 0 is the title, frame 1 the
    // only credits pass.
    ASSERT_GT(slow.size(), 40u);
    for (size_t n = 0; n < 40; ++n) EXPECT_EQ(differing_pixels(slow[2 + n], fast[2 + 3 * n]), 0) << "zoom pass " << n;
}

}  // namespace
