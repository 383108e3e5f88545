// The rotozoomer: the turning, zooming texture, its masks, flashes, fade to
// black and plasma colours, each steered by the fields of the sync byte.
#include <algorithm>
#include <string>

#include "scene_fixture.h"

namespace {

class RotozoomerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(roto_texture, sizeof roto_texture, 11);
        fill_palette_pattern(roto_palette, 2);
        std::memcpy(roto_palette_dark, roto_palette, 768);
        std::memset(roto_palette_dark + 64 * 3, 0, 128 * 3);
        fill_banded_masks();
    }
};

int32_t degrees(int32_t angle) { return ((angle % 360) + 360) % 360; }

// roto_palette with colours 64 to 191 moved down n places.
Palette cycled(int n) {
    Palette out = palette_of(roto_palette);
    for (int i = 0; i < 128; ++i)
        for (int k = 0; k < 3; ++k) out[(64 + i) * 3 + k] = roto_palette[(64 + (i + n) % 128) * 3 + k];
    return out;
}

TEST_F(RotozoomerTest, FirstFrameIsTheUprightTextureAtTwiceItsSizeOnWhite) {
    scripted::add_sync(3, 0x40);
    run_scene(scene_rotozoomer);

    ASSERT_GE(scripted::frame_uploads().size(), 1u);
    const Picture& first = scripted::frame_uploads()[0].pixels;
    EXPECT_EQ(scripted::frame_uploads()[0].frame, 1u);
    // Each texel covers 2x2 pixels; texel (112, 64) at the left end of the
    // middle row, columns growing to the right and rows downward.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int column = (x / 2 + 112) & 127;
            const int row = (((y - 100) >> 1) + 64) & 127;
            ASSERT_EQ(first[y * 320 + x], roto_texture[row * 128 + column]) << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(first[100 * 320], roto_texture[64 * 128 + 112]);
    EXPECT_EQ(first[101 * 320 + 1], roto_texture[64 * 128 + 112]);
    // The entry upload turns every colour white.
    ASSERT_FALSE(scripted::palette_uploads().empty());
    EXPECT_EQ(scripted::palette_uploads()[0].frame, 0u);
    EXPECT_EQ(scripted::palette_uploads()[0].colours, solid(63));
}

TEST_F(RotozoomerTest, EndCommandLeavesFullFadeMarkedAndTheValueInPlace) {
    palette_dirty = 0;
    scripted::add_sync(5, 0x88);   // mask 1
    scripted::add_sync(20, 0xC5);  // mask step, speed -3, end
    run_scene(scene_rotozoomer);

    EXPECT_EQ(scripted::current_frame(), 20u);
    EXPECT_EQ(scripted::frame_upload_count(), 20u);  // the last pass draws nothing new
    EXPECT_EQ(read_sync(), 0xC5);
    EXPECT_EQ(fade_level, 256);
    EXPECT_EQ(palette_dirty, 1);
    EXPECT_EQ(mask_select, 2);
    EXPECT_EQ(overlay_mask, symbol_masks[1]);
    EXPECT_EQ(frames_seen, frame_count.load());
    EXPECT_EQ(palette_of(fade_target), solid(63));
}

TEST_F(RotozoomerTest, TurnSpeedComesFromTheLowNibble) {
    // Pass k presents at frame k + 1 and sees what arrived up to frame k.
    struct Sync {
        uint32_t frame;
        uint32_t value;
        int32_t speed;
    };
    const std::vector<Sync> script = {{10, 0x0F, 7}, {20, 0x08, 0}, {30, 0x10, -8}, {90, 0x5A, 2}};
    for (const Sync& sync : script) scripted::add_sync(sync.frame, sync.value);
    scripted::add_sync(200, 0x40);
    run_scene(scene_rotozoomer);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 200u);
    int32_t angle = 180;
    int32_t speed = 2;
    for (uint32_t k = 0; k < 200; ++k) {
        for (const Sync& sync : script)
            if (sync.frame == k) speed = sync.speed;
        // The zoom phase wraps at 720 (pass 180); the angle passes below 0
        // at speed -8.
        ASSERT_EQ(differing_pixels(frames[k], rotozoomer_reference(degrees(angle), (540 + k) % 720)), 0)
            << "pass " << k;
        angle += speed;
    }
}

struct MaskCase {
    std::string name;
    int32_t mask_on_entry;    // as the tunnel of a previous cycle can leave it
    int mask_drawn_on_entry;  // 0: none
};

class RotozoomerMasks : public RotozoomerTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RotozoomerMasks, MaskBitWalksTheMasksAndItsAbsenceSwitchesThemOff) {
    mask_select = GetParam().mask_on_entry;
    overlay_mask = GetParam().mask_on_entry != 0 ? symbol_masks[2] : nullptr;
    // 0x88: mask step, speed 0, flash; 0x08: no mask step.
    const std::vector<std::pair<uint32_t, uint32_t>> script = {{5, 0x88},  {10, 0x88}, {15, 0x88}, {20, 0x88},
                                                               {25, 0x88}, {30, 0x08}, {35, 0x88}};
    const std::vector<std::pair<uint32_t, int>> mask_from_pass = {{5, 1},  {10, 2}, {15, 3}, {20, 4},
                                                                  {25, 1}, {30, 0}, {35, 1}};
    for (const auto& [frame, value] : script) scripted::add_sync(frame, value);
    scripted::add_sync(40, 0x40);
    run_scene(scene_rotozoomer);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 40u);
    int mask = GetParam().mask_drawn_on_entry;
    for (uint32_t k = 0; k < 40; ++k) {
        for (const auto& [pass, chosen] : mask_from_pass)
            if (pass == k) mask = chosen;
        const int32_t angle = 180 + 2 * static_cast<int32_t>(std::min(k, 5u));  // speed 0 from pass 5
        const uint8_t* drawn = mask != 0 ? symbol_masks[mask - 1] : nullptr;
        ASSERT_EQ(differing_pixels(frames[k], rotozoomer_reference(angle, 540 + k, drawn)), 0) << "pass " << k;
    }
    // The mask colour shows where the mask is set: rows 40 to 49 for mask 1.
    EXPECT_EQ(frames[6][45 * 320 + 7], 64);
    // The ending 0x40 has no mask bit: it switches the mask off too.
    EXPECT_EQ(mask_select, 0);
    EXPECT_EQ(overlay_mask, symbol_masks[0]);
}

INSTANTIATE_TEST_SUITE_P(Entry, RotozoomerMasks,
                         ::testing::Values(MaskCase{"first_cycle_without_mask", 0, 0},
                                           // A later cycle: the tunnel left 7, which keeps mask 3 in use.
                                           MaskCase{"tunnel_left_seven", 7, 3}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RotozoomerTest, FadeToBlackClimbsByTwoAndStopsFlashes) {
    palette_dirty = 0;
    scripted::add_sync(70, 0x28);   // fade to black, speed 0
    scripted::add_sync(210, 0x88);  // stays: steps the mask at every pass
    scripted::add_sync(230, 0x40);
    run_scene(scene_rotozoomer);

    const Palette white = solid(63);
    const Palette black = solid(0);
    const auto& uploads = scripted::palette_uploads();
    // Entry at white, the entry flash 252 to 0 (frames 2 to 65), then the
    // fade to black 2 to 256 (frames 72 to 199), then nothing.
    ASSERT_EQ(uploads.size(), 1u + 64u + 128u);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(uploads[1 + i].frame, 2 + i);
        EXPECT_EQ(uploads[1 + i].colours, faded(roto_palette_dark, white.data(), 252 - 4 * static_cast<int32_t>(i)));
    }
    for (size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(uploads[65 + i].frame, 72 + i);
        EXPECT_EQ(uploads[65 + i].colours, faded(roto_palette_dark, black.data(), 2 + 2 * static_cast<int32_t>(i)));
    }

    // The 0x88 is never cleared: pass 210 on walks the masks 1, 2, 3, 4, 1...
    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 230u);
    for (uint32_t k = 210; k < 230; ++k) {
        const int mask = static_cast<int>((k - 210) % 4) + 1;
        ASSERT_EQ(differing_pixels(frames[k], rotozoomer_reference(320, (540 + k) % 720, symbol_masks[mask - 1])), 0)
            << "pass " << k;
    }
    EXPECT_EQ(fade_level, 256);
    EXPECT_EQ(palette_of(fade_target), black);
}

TEST_F(RotozoomerTest, LightingThePlasmaCyclesItsColoursOncePerPass) {
    scripted::add_sync(10, 0x38);
    scripted::add_sync(90, 0x40);
    run_scene(scene_rotozoomer);

    // Passes 10 to 89 cycle and upload, one place and one upload each.
    const auto& uploads = scripted::palette_uploads();
    std::vector<uint32_t> frames_from_pass_10;
    for (const auto& upload : uploads)
        if (upload.frame >= 11) frames_from_pass_10.push_back(upload.frame);
    ASSERT_EQ(frames_from_pass_10.size(), 80u);
    EXPECT_EQ(frames_from_pass_10.front(), 11u);
    EXPECT_EQ(frames_from_pass_10.back(), 90u);
    // Pass 74 has faded the flash of pass 10 out completely and shows the
    // plasma after its 65th place.
    EXPECT_EQ(palette_uploaded_at(75), cycled(65));
    EXPECT_EQ(palette_of(base_palette), cycled(80));
    EXPECT_EQ(palette_of(roto_palette), cycled(0));  // the prepared palette is not touched
}

TEST_F(RotozoomerTest, EachPassStepsOnlyForTheFramesOfThatPass) {
    // The previous scene left 500 frames without steps; they are dropped.
    frame_count.store(500);
    frames_seen = 0;
    scripted::add_sync(5, 0x40);
    run_scene(scene_rotozoomer);
    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(differing_pixels(frames[1], rotozoomer_reference(182, 541)), 0);
    EXPECT_EQ(frames_seen, 505u);
}

struct StallCase {
    std::string name;
    uint32_t sync;
    int32_t speed;
};

class RotozoomerStalls : public RotozoomerTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(RotozoomerStalls, LongStallsTakeAStepPerFrameAndKeepTheAngleInRange) {
    // Every second pass stalls for 60 frames: 420 or -480 degrees in one
    // pass.
    scripted::set_frames_per_wait({1, 60});
    scripted::add_sync(1, GetParam().sync);
    scripted::add_sync(600, 0x40);
    run_scene(scene_rotozoomer);

    const auto frames = presented_frames();
    ASSERT_GT(frames.size(), 10u);
    int32_t angle = 180;
    int32_t zoom_phase = 540;
    for (size_t k = 0; k < frames.size(); ++k) {
        ASSERT_EQ(differing_pixels(frames[k], rotozoomer_reference(degrees(angle), zoom_phase % 720)), 0)
            << "pass " << k;
        const int32_t steps = k % 2 == 0 ? 1 : 60;
        angle += (k == 0 ? 2 : GetParam().speed) * steps;
        zoom_phase += steps;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, RotozoomerStalls,
                         ::testing::Values(StallCase{"speed_7", 0x0F, 7}, StallCase{"speed_minus_8", 0x10, -8}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RotozoomerTest, SlowMachineTurnsAtTheSameSpeed) {
    auto run = [](std::vector<int> frames_per_wait) {
        scripted::set_frames_per_wait(std::move(frames_per_wait));
        scripted::add_sync(240, 0x40);
        scene_rotozoomer();
        return presented_frames();
    };
    const auto fast = run({1});
    reset_program_state();
    start_clock_and_music();
    const auto slow = run({3});
    // Three frames a pass: slow pass k shows what fast pass 3k showed.
    ASSERT_EQ(slow.size(), 80u);
    for (size_t k = 0; k < slow.size(); ++k) EXPECT_EQ(differing_pixels(slow[k], fast[3 * k]), 0) << "pass " << k;
}

}  // namespace
