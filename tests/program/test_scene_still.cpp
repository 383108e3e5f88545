// The still picture: one upload of the picture, the settling phase, and a
// white flash on every sync value but 2.
#include <algorithm>
#include <string>

#include "platform/vga.h"
#include "scene_fixture.h"

namespace {

class StillTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fill_pattern(still_image, sizeof still_image, 31);
        fill_palette_pattern(still_palette, 4);
        fill_palette(fade_target, 0);  // a black target, as after the rotozoomer's fade to black
        fade_level = 0;
        palette_dirty = 0;
        write_sync(2);
    }
};

struct Upload {
    uint32_t frame;
    int32_t level;
};

void expect_white_flash_uploads(const std::vector<Upload>& expected) {
    const Palette white = solid(63);
    const auto& uploads = scripted::palette_uploads();
    // The first upload is the entry one.
    ASSERT_EQ(uploads.size(), 1 + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(uploads[1 + i].frame, expected[i].frame);
        EXPECT_EQ(uploads[1 + i].colours, faded(still_palette, white.data(), expected[i].level))
            << "upload at frame " << uploads[1 + i].frame << ", level " << expected[i].level;
    }
}

TEST_F(StillTest, PictureIsUploadedOnceAndEachFlashFadesBackByFour) {
    scripted::add_sync(10, 1);  // 1 flashes like any value but 2
    scripted::add_sync(100, 2);
    run_scene(scene_still);

    ASSERT_EQ(scripted::frame_upload_count(), 1u);
    EXPECT_EQ(scripted::frame_uploads()[0].frame, 0u);
    EXPECT_EQ(scripted::frame_uploads()[0].pixels, picture_of(still_image));
    EXPECT_EQ(picture_of(vga.memory), picture_of(still_image));
    EXPECT_EQ(scripted::palette_uploads()[0].colours, palette_of(still_palette));

    // The pass that sees the 1 uploads nothing; the first step marks 252.
    std::vector<Upload> expected;
    for (uint32_t frame = 12; frame <= 75; ++frame)
        expected.push_back({frame, 256 - 4 * static_cast<int32_t>(frame - 11)});
    expect_white_flash_uploads(expected);
    EXPECT_EQ(expected.front().level, 252);
    EXPECT_EQ(expected.back().level, 0);
    EXPECT_EQ(read_sync(), 2);
}

TEST_F(StillTest, FlashDuringAFlashShowsFullWhiteAtOnce) {
    scripted::add_sync(10, 1);
    scripted::add_sync(20, 200);
    scripted::add_sync(30, 2);  // ends in the middle of the second flash
    run_scene(scene_still);

    std::vector<Upload> expected;
    for (uint32_t frame = 12; frame <= 20; ++frame)
        expected.push_back({frame, 256 - 4 * static_cast<int32_t>(frame - 11)});
    // Still marked from the last step, the palette goes up at level 256.
    expected.push_back({21, 256});
    for (uint32_t frame = 22; frame <= 30; ++frame)
        expected.push_back({frame, 256 - 4 * static_cast<int32_t>(frame - 21)});
    expect_white_flash_uploads(expected);
    EXPECT_EQ(fade_level, 256 - 4 * 10);  // handed on to the tunnel
    EXPECT_EQ(palette_dirty, 1);
    EXPECT_EQ(palette_of(base_palette), palette_of(still_palette));
}

struct SettlingCase {
    std::string name;
    int32_t entry_level;
    std::vector<uint32_t> flash_frames;
    uint32_t end_frame;
    bool white_target;
    int32_t level_at_end;
};

class StillSettling : public StillTest, public ::testing::WithParamInterface<SettlingCase> {};

TEST_P(StillSettling, EntryLevelRunsOutUnseenBeforeTheTargetTurnsWhite) {
    const SettlingCase& c = GetParam();
    fade_level = c.entry_level;
    for (uint32_t frame : c.flash_frames) scripted::add_sync(frame, 3);
    scripted::add_sync(c.end_frame, 2);
    run_scene(scene_still);

    // Only the entry upload, at the level the previous scene left.
    const Palette black = solid(0);
    ASSERT_EQ(scripted::palette_uploads().size(), 1u);
    EXPECT_EQ(scripted::palette_uploads()[0].colours, faded(still_palette, black.data(), std::min(c.entry_level, 256)));
    EXPECT_EQ(palette_of(fade_target), solid(c.white_target ? 63 : 0));
    EXPECT_EQ(fade_level, c.level_at_end);
    EXPECT_EQ(palette_dirty, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StillSettling,
                         ::testing::Values(
                             // 40 steps bring 40 to 0; the 41st sets the white target.
                             SettlingCase{"forty_ends_before_white", 40, {}, 40, false, 0},
                             SettlingCase{"forty_then_white", 40, {}, 41, true, 0},
                             // A value in the settling phase restarts the count at 256: the
                             // white target comes with the 257th step after it.
                             SettlingCase{"flash_restarts_the_count", 40, {10}, 266, false, 0},
                             SettlingCase{"white_after_restart", 40, {10}, 267, true, 0},
                             SettlingCase{"early_end_mid_count", 40, {10}, 100, false, 256 - 90},
                             // The entry upload clamps 300 to 256.
                             SettlingCase{"clamped_entry", 300, {}, 256, false, 0},
                             SettlingCase{"clamped_entry_then_white", 300, {}, 257, true, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(StillTest, SlowMachineFlashLastsAsLong) {
    scripted::set_frames_per_wait({2});
    scripted::add_sync(10, 1);
    scripted::add_sync(100, 2);
    run_scene(scene_still);
    // Two steps a pass: 248, 240, ..., 0, over the same 64 frames.
    std::vector<Upload> expected;
    for (uint32_t frame = 14; frame <= 76; frame += 2)
        expected.push_back({frame, 256 - 4 * static_cast<int32_t>(frame - 12)});
    expect_white_flash_uploads(expected);
    EXPECT_EQ(expected.front().level, 248);
    EXPECT_EQ(expected.back().level, 0);
}

// With gentler flashes chosen the same syncs give uploads at the same
// frames, each an eighth of the way toward white at most; the scene takes
// and clears its values exactly as with full flashes.
TEST_F(StillTest, GentlerFlashesKeepEveryUploadAndFrameButBrightenAnEighth) {
    scripted::add_sync(10, 1);
    scripted::add_sync(100, 2);
    run_scene(scene_still);
    const auto full = scripted::palette_uploads();
    const uint32_t full_end = scripted::current_frame();

    SetUp();
    scripted::choose_gentle_flashes();
    scripted::add_sync(10, 1);
    scripted::add_sync(100, 2);
    run_scene(scene_still);
    const auto& gentle = scripted::palette_uploads();

    EXPECT_EQ(scripted::current_frame(), full_end);
    ASSERT_EQ(gentle.size(), full.size());
    ASSERT_GT(gentle.size(), 60u) << "the flash's uploads are all there";
    int most_raised = 0;
    for (size_t i = 0; i < gentle.size(); ++i) {
        EXPECT_EQ(gentle[i].frame, full[i].frame);
        for (size_t c = 0; c < 768; ++c) {
            const int base = still_palette[c];
            const int raised = gentle[i].colours[c] - base;
            EXPECT_GE(raised, 0);
            EXPECT_LE(raised, (63 - base) / 8) << "upload " << i << ", component " << c;
            most_raised = std::max(most_raised, raised);
        }
    }
    EXPECT_GT(most_raised, 0) << "a flash still shows, gently";
}

}  // namespace
