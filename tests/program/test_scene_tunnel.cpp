// The tunnel: the flight through its offsets, the sync value's mask, turn
// and palette fields, the cut to black, and the 0x4F ending.
#include <string>

#include "scene_fixture.h"

namespace {

// With the generator seeded 0, the new turns come out 2, -3, -3 (random
// values 0, 21468 and 9988).
constexpr int first_turn = 2;
constexpr int later_turn = -3;

class TunnelTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(tunnel_texture, sizeof tunnel_texture, 41);
        fill_palette_pattern(tunnel_palette_a, 5);
        fill_palette_pattern(tunnel_palette_b, 6);
        fill_banded_masks();
        seed_random(0);
        // As the still picture scene leaves them once its flashes are over.
        fill_palette(fade_target, 63);
        fade_level = 0;
        palette_dirty = 0;
        write_sync(2);
    }
};

TEST_F(TunnelTest, OpensWithATurnAndAFlashAndMovesEveryOffsetPerStep) {
    scripted::add_sync(3, 0x4F);
    run_scene(scene_tunnel);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(differing_pixels(frames[0], tunnel_reference(0, 0, 0)), 0);
    // One step: depth 0 - 4 wraps to 252, the turn of 2, the wave on by 1.
    EXPECT_EQ(differing_pixels(frames[1], tunnel_reference(252, first_turn, 1)), 0);
    EXPECT_EQ(differing_pixels(frames[2], tunnel_reference(248, 2 * first_turn, 2)), 0);
    // The 0x4F ends the scene after drawing, before presenting.
    EXPECT_EQ(differing_pixels(picture_of(back_buffer), tunnel_reference(244, 3 * first_turn, 3)), 0);
    EXPECT_EQ(read_sync(), 0x4F);
    EXPECT_EQ(scripted::current_frame(), 3u);

    // Entry upload at the inherited level, then the flash back from white by
    // 8 per step; the pass that flashes uploads nothing.
    const Palette white = solid(63);
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].colours, palette_of(tunnel_palette_a));
    EXPECT_EQ(uploads[1].frame, 2u);
    EXPECT_EQ(uploads[1].colours, faded(tunnel_palette_a, white.data(), 248));
    EXPECT_EQ(uploads[2].colours, faded(tunnel_palette_a, white.data(), 240));
    EXPECT_EQ(fade_level, 232);
    EXPECT_EQ(palette_dirty, 1);
    EXPECT_EQ(mask_select, 0);
    EXPECT_EQ(overlay_mask, symbol_masks[0]);
}

TEST_F(TunnelTest, OffsetsWrapAtEightBits) {
    scripted::add_sync(200, 0x4F);
    run_scene(scene_tunnel);
    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 200u);
    for (int k : {63, 64, 65, 127, 128, 129, 199})
        EXPECT_EQ(differing_pixels(frames[static_cast<size_t>(k)],
                                   tunnel_reference((-4 * k) & 255, (first_turn * k) & 255, k & 255)),
                  0)
            << "pass " << k;
    // The opening flash is over after 32 steps; a step at level 0 marks
    // nothing, so nothing more is uploaded.
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), 1u + 32u);
    EXPECT_EQ(uploads.back().frame, 33u);
    EXPECT_EQ(uploads.back().colours, palette_of(tunnel_palette_a));
}

struct SyncCase {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> syncs;  // before the 0x4F at frame 20
    int32_t mask_select_after;
    int overlay_after;  // 1 to 4
    int mask_drawn;     // by pass 19; 0 for none
    int32_t angle_at_pass_19;
    bool palette_b;
};

class TunnelSync : public TunnelTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(TunnelSync, HighNibbleChoosesTheMaskAndLowNibbleTheRest) {
    const SyncCase& c = GetParam();
    for (const auto& [frame, value] : c.syncs) scripted::add_sync(frame, value);
    scripted::add_sync(20, 0x4F);
    run_scene(scene_tunnel);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 20u);
    const uint8_t* mask = c.mask_drawn != 0 ? symbol_masks[c.mask_drawn - 1] : nullptr;
    EXPECT_EQ(differing_pixels(frames[19], tunnel_reference((-4 * 19) & 255, c.angle_at_pass_19 & 255, 19, mask)), 0);
    // The 0x4F itself changes nothing: its high nibble would choose mask 4.
    EXPECT_EQ(mask_select, c.mask_select_after);
    EXPECT_EQ(overlay_mask, symbol_masks[c.overlay_after - 1]);
    EXPECT_EQ(palette_of(base_palette), palette_of(c.palette_b ? tunnel_palette_b : tunnel_palette_a));
    EXPECT_EQ(read_sync(), 0x4F);
}

// Pass 10 handles a value from frame 10, so passes 10 to 18 take its turn:
// the angle at pass 19 is 2 * 10 + 9 * turn.
INSTANTIATE_TEST_SUITE_P(
    Values, TunnelSync,
    ::testing::Values(
        SyncCase{"mask_2_new_turn", {{10, 0x28}}, 2, 2, 2, 2 * 10 + 9 * later_turn, false},
        SyncCase{"mask_4_no_turn", {{10, 0x4E}}, 4, 4, 4, 2 * 19, false},
        SyncCase{"flash_only_mask_off", {{6, 0x38}, {10, 0x03}}, 0, 3, 0, 2 * 6 + 13 * later_turn, false},
        // 0x5F keeps the mask on with the last pattern chosen, swaps the
        // palette and turns anew.
        SyncCase{"high_nibble_5_keeps_mask_3", {{6, 0x38}, {10, 0x5F}}, 5, 3, 3, 2 * 6 + 13 * later_turn, true},
        SyncCase{"two_swaps_back_to_a", {{6, 0x0F}, {10, 0x0F}}, 0, 1, 0, 2 * 6 + 13 * later_turn, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(TunnelTest, PaletteSwapAlternatesWithEachFlash) {
    scripted::add_sync(6, 0x0F);
    scripted::add_sync(10, 0x0F);
    scripted::add_sync(14, 0x4F);
    run_scene(scene_tunnel);
    // Each swap's flash is first uploaded at 248 two frames on.
    const Palette white = solid(63);
    EXPECT_EQ(palette_uploaded_at(8), faded(tunnel_palette_b, white.data(), 248));
    EXPECT_EQ(palette_uploaded_at(12), faded(tunnel_palette_a, white.data(), 248));
}

struct CutCase {
    std::string name;
    uint32_t sync_frame;
    uint32_t end_frame;
};

class TunnelCut : public TunnelTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TunnelCut, LowNibbleNineCutsToBlackAndEndsAfterShowingIt) {
    scripted::add_sync(GetParam().sync_frame, 0x19);
    run_scene(scene_tunnel);

    EXPECT_EQ(scripted::current_frame(), GetParam().end_frame);
    EXPECT_EQ(scripted::frame_upload_count(), GetParam().end_frame);
    ASSERT_FALSE(scripted::palette_uploads().empty());
    EXPECT_EQ(scripted::palette_uploads().back().frame, GetParam().end_frame);
    EXPECT_EQ(scripted::palette_uploads().back().colours, solid(0));
    EXPECT_EQ(palette_of(fade_target), solid(0));
    EXPECT_EQ(fade_level, 256);
    EXPECT_EQ(palette_dirty, 0);
    EXPECT_EQ(read_sync(), 0);
    // 0x19 points at mask 1 but leaves the mask off.
    EXPECT_EQ(mask_select, 0);
    EXPECT_EQ(overlay_mask, symbol_masks[0]);
}

INSTANTIATE_TEST_SUITE_P(Moments, TunnelCut,
                         ::testing::Values(
                             // The opening flash still marks the palette: black goes up in the
                             // same pass.
                             CutCase{"during_a_flash", 5, 6},
                             // Nothing marked: one step marks it, and the next pass shows black.
                             CutCase{"after_the_flash", 50, 52}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TunnelTest, SlowMachineFliesAtTheSameSpeed) {
    auto run = [](std::vector<int> frames_per_wait) {
        scripted::set_frames_per_wait(std::move(frames_per_wait));
        scripted::add_sync(240, 0x4F);
        scene_tunnel();
        return presented_frames();
    };
    const auto fast = run({1});
    reset_program_state();
    start_clock_and_music();
    seed_random(0);
    const auto slow = run({3});
    ASSERT_EQ(slow.size(), 80u);
    for (size_t k = 0; k < slow.size(); ++k) EXPECT_EQ(differing_pixels(slow[k], fast[3 * k]), 0) << "pass " << k;
}

}  // namespace
