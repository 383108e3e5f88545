// The five scenes in a row, as the scene cycle runs them: where each one
// ends and what it hands on to the next, into a second cycle.
#include <string>

#include "scene_fixture.h"

namespace {

// Where one scene ended and the shared state it left.
struct SceneEnd {
    uint32_t frame;
    int32_t sync;
    int32_t fade_level;
    uint8_t palette_dirty;
    bool white_target;
    int32_t mask_select;
};

SceneEnd scene_end() {
    return {scripted::current_frame(), read_sync(), fade_level, palette_dirty, fade_target[0] == 63, mask_select};
}

// One scripted show, 1 frame a pass. Cycle 1: the intro fades in over
// frames 1 to 64, shows a credit, zooms and ends at 100; the rotozoomer
// ends at 130 with mask 2; the spinner at 160; the still picture at 180;
// the tunnel chooses mask 3 and ends at 200. Cycle 2: the intro ends at
// 250 during its credits; the rotozoomer at 260.
void add_show_script() {
    for (const auto& [frame, value] :
         std::vector<std::pair<uint32_t, uint32_t>>{{70, 3},
                                                    {80, 6},
                                                    {100, 2},  // intro
                                                    {110, 0x88},
                                                    {130, 0xC0},  // rotozoomer: mask 1, then mask 2 and end
                                                    {160, 2},     // spinner
                                                    {180, 2},     // still picture
                                                    {190, 0x3F},
                                                    {200, 0x4F},  // tunnel: mask 3, palette b, new turn; end
                                                    {250, 2},     // intro
                                                    {255, 0x88},
                                                    {260, 0x40}})  // rotozoomer: mask 4; end
        scripted::add_sync(frame, value);
}

class SceneCycle : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(title_image, 64000, 1);
        fill_palette_pattern(title_palette, 1);
        fill_pattern(credit_code_image, 64000, 2);
        fill_pattern(logo_texture, sizeof logo_texture, 5);
        fill_pattern(roto_texture, sizeof roto_texture, 11);
        fill_palette_pattern(roto_palette, 2);
        std::memcpy(roto_palette_dark, roto_palette, 768);
        std::memset(roto_palette_dark + 64 * 3, 0, 128 * 3);
        fill_pattern(zoom_texture, sizeof zoom_texture, 21);
        fill_palette_pattern(zoom_palette, 3);
        fill_pattern(still_image, 64000, 31);
        fill_palette_pattern(still_palette, 4);
        fill_pattern(tunnel_texture, sizeof tunnel_texture, 41);
        fill_palette_pattern(tunnel_palette_a, 5);
        fill_palette_pattern(tunnel_palette_b, 6);
        fill_banded_masks();
        // The state start-up leaves for the first scene.
        std::memset(back_buffer, 0, sizeof back_buffer);
        fill_palette(fade_target, 0);
        fade_level = 256;
        apply_fade();
        seed_random(0);
    }
};

TEST_F(SceneCycle, EachSceneHandsOnToTheNextAndTheSecondCycleKeepsTheTunnelsMask) {
    add_show_script();
    std::vector<SceneEnd> ends;
    for (void (*scene)() :
         {scene_intro, scene_rotozoomer, scene_spinner, scene_still, scene_tunnel, scene_intro, scene_rotozoomer}) {
        run_scene(scene);
        ends.push_back(scene_end());
    }
    ASSERT_EQ(ends.size(), 7u);

    // Intro: the flash of the 6 (pass at frame 80) still running at 100.
    EXPECT_EQ(ends[0].frame, 100u);
    EXPECT_EQ(ends[0].sync, 2);
    EXPECT_EQ(ends[0].fade_level, 256 - 4 * 20);
    EXPECT_TRUE(ends[0].white_target);

    // Rotozoomer: its entry writes 0 over the intro's 2, so it turns at its
    // own speed 2 from the first step.
    EXPECT_EQ(differing_pixels(frame_presented_at(101), rotozoomer_reference(180, 540)), 0);
    EXPECT_EQ(differing_pixels(frame_presented_at(102), rotozoomer_reference(182, 541)), 0);
    EXPECT_EQ(ends[1].frame, 130u);
    EXPECT_EQ(ends[1].sync, 0xC0);
    EXPECT_EQ(ends[1].fade_level, 256);
    EXPECT_EQ(ends[1].palette_dirty, 1);
    EXPECT_EQ(ends[1].mask_select, 2);

    // Spinner: the first upload shows the full white fade the rotozoomer
    // left marked; then it runs down by 1 per frame.
    EXPECT_EQ(palette_uploaded_at(131), solid(63));
    EXPECT_EQ(differing_pixels(frame_presented_at(131), spinner_reference(180, 180)), 0);
    EXPECT_EQ(ends[2].frame, 160u);
    EXPECT_EQ(ends[2].fade_level, 256 - 30);
    EXPECT_EQ(ends[2].mask_select, 2);

    // Still picture: shown at the level the spinner left, settling on.
    EXPECT_EQ(frame_presented_at(160), picture_of(still_image));
    EXPECT_EQ(palette_uploaded_at(160), faded(still_palette, solid(63).data(), 226));
    EXPECT_EQ(ends[3].frame, 180u);
    EXPECT_EQ(ends[3].fade_level, 226 - 20);

    // Tunnel: mask 3 chosen at frame 190, flash running at the end.
    EXPECT_EQ(ends[4].frame, 200u);
    EXPECT_EQ(ends[4].sync, 0x4F);
    EXPECT_EQ(ends[4].mask_select, 3);
    EXPECT_EQ(ends[4].fade_level, 256 - 8 * 10);
    EXPECT_TRUE(ends[4].white_target);

    // Second intro: the title fades in from the tunnel's level, toward the
    // white target the tunnel kept.
    const Palette white = solid(63);
    EXPECT_EQ(palette_uploaded_at(201), faded(title_palette, white.data(), 172));
    EXPECT_EQ(palette_uploaded_at(244), palette_of(title_palette));
    EXPECT_EQ(ends[5].frame, 250u);
    EXPECT_EQ(ends[5].mask_select, 3);

    // Second rotozoomer: starts with the tunnel's mask 3; the next mask
    // step gives 4.
    EXPECT_EQ(differing_pixels(frame_presented_at(251), rotozoomer_reference(180, 540, symbol_masks[2])), 0);
    EXPECT_EQ(differing_pixels(frame_presented_at(257), rotozoomer_reference(190, 546, symbol_masks[3])), 0);
    EXPECT_EQ(ends[6].frame, 260u);
    EXPECT_EQ(ends[6].mask_select, 0);
}

TEST_F(SceneCycle, DemoRunsOneCycleToTheMusicAndCloses) {
    add_show_script();
    const RunResult result = run_demo({"demo", "1"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // The tunnel's 0x4F at frame 200 ends the cycle and the show.
    EXPECT_EQ(scripted::current_frame(), 200u);
    EXPECT_EQ(scripted::calls().back(), "exit 0");
}

}  // namespace
