// The palette fade: clamping, the mixing arithmetic and the upload sequence.
#include "program_fixture.h"

namespace {

// Fills each palette with one value, fades at the level and checks that
// the one upload shows every component at `shown`.
void expect_uniform_fade(uint8_t base, uint8_t target, int32_t level, uint8_t shown) {
    fill_palette(base_palette, base);
    fill_palette(fade_target, target);
    fade_level = level;
    apply_fade();
    ASSERT_EQ(scripted::palette_uploads().size(), 1u);
    for (uint8_t component : scripted::palette_uploads()[0].colours) ASSERT_EQ(component, shown);
}

struct FadeCase {
    uint8_t base;
    uint8_t target;
    int32_t level;
    uint8_t shown;
    int32_t level_after;
};

class FadeArithmetic : public ::testing::TestWithParam<FadeCase> {
protected:
    void SetUp() override { reset_program_state(); }
};

TEST_P(FadeArithmetic, MixesEveryComponent) {
    const FadeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(expect_uniform_fade(c.base, c.target, c.level, c.shown));
    EXPECT_EQ(fade_level, c.level_after);
}

INSTANTIATE_TEST_SUITE_P(Levels, FadeArithmetic,
                         ::testing::Values(
                             // Falling components move as soon as the level is above 0.
                             FadeCase{63, 0, 1, 62, 1}, FadeCase{63, 0, 4, 62, 4}, FadeCase{63, 0, 128, 31, 128},
                             FadeCase{63, 0, 255, 0, 255}, FadeCase{0, 0, 1, 0, 1},
                             // Rising components move only once the product reaches 256.
                             FadeCase{0, 63, 4, 0, 4}, FadeCase{0, 63, 5, 1, 5}, FadeCase{0, 63, 128, 31, 128},
                             FadeCase{0, 63, 255, 62, 255}, FadeCase{0, 63, 256, 63, 256}, FadeCase{40, 63, 8, 40, 8},
                             FadeCase{40, 63, 12, 41, 12},
                             // Out-of-range levels are clamped and written back.
                             FadeCase{20, 63, -2, 20, 0}, FadeCase{20, 63, 0, 20, 0}, FadeCase{20, 0, 300, 0, 256},
                             FadeCase{20, 0, 256, 0, 256}));

TEST_F(ProgramTest, FadeMixesPerComponentAndLeavesPalettesAlone) {
    for (int i = 0; i < 768; ++i) base_palette[i] = static_cast<uint8_t>(i % 64);
    fill_palette(fade_target, 63);
    fade_target[5] = 0;
    fade_level = 64;
    uint8_t base_before[768];
    std::memcpy(base_before, base_palette, sizeof base_before);
    apply_fade();
    const auto& shown = scripted::palette_uploads().at(0).colours;
    for (int i = 0; i < 768; ++i) {
        const int b = base_before[i];
        const int t = fade_target[i];
        EXPECT_EQ(shown[i], b + (((t - b) * 64) >> 8)) << "byte " << i;
    }
    EXPECT_EQ(std::memcmp(base_before, base_palette, sizeof base_before), 0);
    EXPECT_EQ(fade_target[5], 0);
    EXPECT_EQ(fade_target[6], 63);
}

// Gentler flashes: a component the fade brightens moves an eighth as far,
// one it darkens moves as before, and fade_level itself is left as it was.
struct GentleCase {
    uint8_t base;
    uint8_t target;
    int32_t level;
    uint8_t shown;
};

class GentleFade : public ::testing::TestWithParam<GentleCase> {
protected:
    void SetUp() override {
        reset_program_state();
        scripted::choose_gentle_flashes();
    }
};

TEST_P(GentleFade, SoftensOnlyTheBrighteningComponents) {
    const GentleCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(expect_uniform_fade(c.base, c.target, c.level, c.shown));
    EXPECT_EQ(fade_level, c.level);
}

INSTANTIATE_TEST_SUITE_P(Levels, GentleFade,
                         ::testing::Values(
                             // Toward white: level 256 counts as 32, an eighth of the way.
                             GentleCase{0, 63, 256, 7}, GentleCase{10, 63, 256, 16}, GentleCase{40, 63, 128, 41},
                             GentleCase{0, 63, 36, 0},
                             // Toward black: as with full flashes.
                             GentleCase{63, 0, 128, 31}, GentleCase{63, 0, 256, 0}, GentleCase{20, 20, 256, 20}));

TEST_F(ProgramTest, PaletteUploadIsIndexZeroThen768DataWrites) {
    scripted::log_port_writes(true);
    for (int i = 0; i < 768; ++i) base_palette[i] = static_cast<uint8_t>((i * 7) % 64);
    fade_level = 0;
    apply_fade();
    const auto& writes = scripted::port_writes();
    ASSERT_EQ(writes.size(), 769u);
    EXPECT_EQ(writes[0], (std::pair<uint16_t, uint8_t>{0x3C8, 0}));
    for (int i = 0; i < 768; ++i) {
        EXPECT_EQ(writes[i + 1].first, 0x3C9);
        EXPECT_EQ(writes[i + 1].second, base_palette[i]);
    }
}

}  // namespace
