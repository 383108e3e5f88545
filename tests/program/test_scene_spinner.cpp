// The spinning zoomer: the centred, clipped picture, its pulse and swing
// with their stops and restarts, and the slow fade in from the rotozoomer.
#include <algorithm>
#include <string>

#include "scene_fixture.h"

namespace {

class SpinnerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(zoom_texture, sizeof zoom_texture, 21, true);
        fill_palette_pattern(zoom_palette, 3);
        // As the rotozoomer leaves them after its end command.
        fill_palette(fade_target, 63);
        fade_level = 256;
        palette_dirty = 1;
        write_sync(0x40);
    }
};

TEST_F(SpinnerTest, FirstFrameIsTheUprightPictureCentredAndClipped) {
    scripted::add_sync(3, 2);
    run_scene(scene_spinner);

    // Display memory is cleared before anything is shown.
    const auto& calls = scripted::calls();
    const auto fill = std::find(calls.begin(), calls.end(), "fill_display 0");
    EXPECT_LT(fill, std::find(calls.begin(), calls.end(), "upload_frame"));

    // z = 320: 2.5 pixels a texel, inside columns 109..211 and rows 75..125.
    const Picture first = frame_presented_at(1);
    ASSERT_EQ(first.size(), 64000u);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 109 && x <= 211 && y >= 75 && y <= 125;
            const int column = ((640 * (x - 160)) >> 8) + 128;
            const int row = ((640 * (y - 100)) >> 8) + 64;
            const uint8_t expected = inside ? zoom_texture[row * 256 + column] : 0;
            ASSERT_EQ(first[y * 320 + x], expected) << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(first[100 * 320 + 160], zoom_texture[64 * 256 + 128]);
    // The rotozoomer's marked full fade: everything shows the white target.
    EXPECT_EQ(palette_uploaded_at(1), solid(63));
}

TEST_F(SpinnerTest, InheritedFadeRunsDownByOnePerFrame) {
    scripted::add_sync(300, 2);
    run_scene(scene_spinner);

    const Palette white = solid(63);
    const auto& uploads = scripted::palette_uploads();
    ASSERT_EQ(uploads.size(), 257u);
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].frame, 1 + i);
        EXPECT_EQ(uploads[i].colours, faded(zoom_palette, white.data(), 256 - static_cast<int32_t>(i)));
    }
    EXPECT_EQ(fade_level, 0);
    EXPECT_EQ(read_sync(), 2);
    EXPECT_EQ(palette_of(base_palette), palette_of(zoom_palette));
    EXPECT_EQ(palette_of(fade_target), white);
}

TEST_F(SpinnerTest, EarlyEndHandsOnWhatIsLeftOfTheFade) {
    scripted::add_sync(9, 77);  // not acted on, stays, and the 2 still ends
    scripted::add_sync(40, 2);
    run_scene(scene_spinner);
    EXPECT_EQ(scripted::current_frame(), 40u);
    EXPECT_EQ(fade_level, 256 - 40);
    EXPECT_EQ(palette_dirty, 1);
    EXPECT_EQ(read_sync(), 2);
}

TEST_F(SpinnerTest, FiveAndEightWaitForTheirPhaseAndSevenRestarts) {
    // Pass k presents at frame k + 1 and sees what arrived up to frame k.
    scripted::add_sync(20, 5);   // pulse_phase 200: waits until 270 (pass 90)
    scripted::add_sync(120, 7);  // runs on from 270
    scripted::add_sync(130, 8);  // waits until 90 (pass 300)
    scripted::add_sync(330, 2);
    run_scene(scene_spinner);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 330u);
    for (int k = 0; k < 330; ++k) {
        int32_t pulse = 0;
        if (k < 90)
            pulse = 180 + k;
        else if (k <= 120)
            pulse = 270;
        else if (k < 300)
            pulse = (270 + (k - 120)) % 360;
        else
            pulse = 90;
        ASSERT_EQ(differing_pixels(frames[static_cast<size_t>(k)], spinner_reference(pulse, 180)), 0) << "pass " << k;
    }
    // At its largest (z = 64) the middle 160 x 100 texels fill the screen.
    EXPECT_EQ(std::count(frames[100].begin(), frames[100].end(), 0), 0);
    EXPECT_EQ(frames[100][0], zoom_texture[14 * 256 + 48]);
}

struct SwingCase {
    int32_t wobble_phase;
    int32_t spin_angle;
};

TEST_F(SpinnerTest, SixStartsTheSwingAboutTheUprightPosition) {
    const std::vector<SwingCase> cases = {{0, 180},   {4, 184},   {40, 218},  {80, 239},  {100, 239},
                                          {180, 180}, {184, 175}, {260, 120}, {280, 120}, {356, 175}};
    scripted::add_sync(10, 6);  // pass 10 draws wobble phase 0, pass 10 + n phase 4n
    scripted::add_sync(30, 6);  // already swinging: cleared, nothing changes
    scripted::add_sync(40, 7);  // pulse already on: cleared, nothing changes
    scripted::add_sync(110, 2);
    run_scene(scene_spinner);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 110u);
    for (const SwingCase& c : cases) {
        const int pass = 10 + c.wobble_phase / 4;
        EXPECT_EQ(differing_pixels(frames[static_cast<size_t>(pass)], spinner_reference(180 + pass, c.spin_angle)), 0)
            << "wobble phase " << c.wobble_phase;
    }
    EXPECT_EQ(differing_pixels(frames[9], spinner_reference(189, 180)), 0);
}

struct EdgeCase {
    std::string name;
    uint32_t swing_frame;  // the 6: the pass after it draws swing phase 4 (angle 184)
    int32_t pulse_phase;   // of that pass
    int x, y;              // a pixel exactly on the edge of the clip
};

class SpinnerClip : public SpinnerTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SpinnerClip, PixelsExactlyOnTheEdgeStayBackground) {
    const EdgeCase& c = GetParam();
    scripted::add_sync(c.swing_frame, 6);
    scripted::add_sync(c.swing_frame + 3, 2);
    run_scene(scene_spinner);

    const Picture frame = frame_presented_at(c.swing_frame + 2);
    ASSERT_EQ(frame.size(), 64000u);
    EXPECT_EQ(differing_pixels(frame, spinner_reference(c.pulse_phase, 184)), 0);
    EXPECT_EQ(frame[c.y * 320 + c.x], 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, SpinnerClip,
                         ::testing::Values(
                             // U = -32768 at (115, 98) with pulse phase 10.
                             EdgeCase{"column_edge", 189, 10, 115, 98},
                             // V = -16384 at (180, 76) with pulse phase 1.
                             EdgeCase{"row_edge", 180, 1, 180, 76}),
                         [](const auto& info) { return info.param.name; });

struct PaceCase {
    int frames_per_wait;
    int freezing_pass;  // first pass drawn at pulse phase 270; -1 for none
};

class SpinnerPace : public SpinnerTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(SpinnerPace, StepsPerPassFollowTheFramesAndAJumpedPhaseKeepsTheFiveWaiting) {
    const int per_wait = GetParam().frames_per_wait;
    scripted::set_frames_per_wait({per_wait});
    scripted::add_sync(20, 5);
    scripted::add_sync(static_cast<uint32_t>(200 * per_wait), 2);
    run_scene(scene_spinner);

    const auto frames = presented_frames();
    ASSERT_EQ(frames.size(), 200u);
    const int freeze = GetParam().freezing_pass;
    for (int k = 0; k < 200; ++k) {
        const int32_t pulse = (freeze >= 0 && k >= freeze) ? 270 : (180 + per_wait * k) % 360;
        ASSERT_EQ(differing_pixels(frames[static_cast<size_t>(k)], spinner_reference(pulse, 180)), 0) << "pass " << k;
    }
    EXPECT_EQ(fade_level, std::max(0, 256 - 200 * per_wait));
}

INSTANTIATE_TEST_SUITE_P(FramesPerWait, SpinnerPace,
                         ::testing::Values(PaceCase{1, 90}, PaceCase{3, 30},
                                           // 268, then 272: 270 is never the phase at the top of a pass.
                                           PaceCase{4, -1}),
                         [](const auto& info) { return std::to_string(info.param.frames_per_wait) + "_per_wait"; });

}  // namespace
