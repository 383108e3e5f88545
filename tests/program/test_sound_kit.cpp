// The sound kit's rules, the same on every host because every host shares
// one kit: each case makes the calls a faulty program would make, and the
// kit must refuse the last one with its error, as it would in demo-capture
// and on the desktop.
#include <functional>

#include "platform/music/music_engine.h"
#include "platform/sound_kit.h"
#include "program_fixture.h"

namespace {

void no_sync(uint32_t, uint32_t, uint32_t) {}
void no_retrace() {}

struct Started {
    SoundModule* module = nullptr;
    int32_t play = 0;
};

// Start-up as the program makes it: init, load, timer, play.
Started start_kit() {
    Started started;
    EXPECT_TRUE(sound_init());
    started.module = sound_load_module("vexalun4.xm");
    EXPECT_NE(started.module, nullptr);
    EXPECT_TRUE(sound_set_timer_callbacks(vga_refresh_millihz, true, no_retrace, nullptr, nullptr));
    started.play = sound_play_module(started.module, true);
    EXPECT_NE(started.play, 0);
    return started;
}

struct Misuse {
    const char* name;
    std::function<bool()> refused;  // true when the kit refused the last call
    int error;
};

void PrintTo(const Misuse& misuse, std::ostream* os) { *os << misuse.name; }

class KitRules : public ::testing::TestWithParam<Misuse> {
protected:
    void SetUp() override { reset_program_state(); }
};

TEST_P(KitRules, RefuseTheCallWithTheKitsError) {
    EXPECT_TRUE(GetParam().refused());
    EXPECT_EQ(sound_last_error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, KitRules,
    ::testing::Values(
        Misuse{"stop_another_play",
               [] {
                   const Started s = start_kit();
                   return !sound_stop_module(s.play + 1);
               },
               sound_error_bad_handle},
        Misuse{"stop_twice",
               [] {
                   const Started s = start_kit();
                   EXPECT_TRUE(sound_stop_module(s.play));
                   return !sound_stop_module(s.play);
               },
               sound_error_bad_handle},
        Misuse{"sync_on_a_stopped_play",
               [] {
                   const Started s = start_kit();
                   EXPECT_TRUE(sound_stop_module(s.play));
                   return !sound_set_music_sync(s.play, no_sync);
               },
               sound_error_bad_handle},
        Misuse{"sync_on_play_handle_0", [] { return start_kit().play != 0 && !sound_set_music_sync(0, no_sync); },
               sound_error_bad_handle},
        Misuse{"free_twice",
               [] {
                   const Started s = start_kit();
                   EXPECT_TRUE(sound_free_module(s.module));
                   return !sound_free_module(s.module);
               },
               sound_error_bad_handle},
        Misuse{"play_a_freed_module",
               [] {
                   const Started s = start_kit();
                   EXPECT_TRUE(sound_free_module(s.module));
                   return sound_play_module(s.module, true) == 0;
               },
               sound_error_bad_handle},
        Misuse{"load_before_init", [] { return sound_load_module("vexalun4.xm") == nullptr; },
               sound_error_not_initialised},
        Misuse{"timer_before_init",
               [] { return !sound_set_timer_callbacks(vga_refresh_millihz, true, no_retrace, nullptr, nullptr); },
               sound_error_not_initialised},
        Misuse{"timer_at_rate_0",
               [] {
                   EXPECT_TRUE(sound_init());
                   return !sound_set_timer_callbacks(0, true, no_retrace, nullptr, nullptr);
               },
               sound_error_timer},
        Misuse{"remove_timer_after_close",
               [] {
                   start_kit();
                   EXPECT_TRUE(sound_close());
                   return !sound_remove_timer_callbacks();
               },
               sound_error_not_initialised},
        Misuse{"load_a_missing_module",
               [] {
                   EXPECT_TRUE(sound_init());
                   return sound_load_module("no-such-module.xm") == nullptr;
               },
               sound_error_module_open}),
    [](const auto& info) { return std::string(info.param.name); });

// A stopped play hears no more syncs and a removed timer counts no more
// frames: the program's callbacks are never called after it took them away.
TEST_F(ProgramTest, NoCallbackRunsAfterItWasRemoved) {
    const Started s = start_kit();
    ASSERT_TRUE(sound_set_music_sync(s.play, on_music_sync));
    ASSERT_TRUE(sound_set_timer_callbacks(vga_refresh_millihz, true, on_retrace, nullptr, nullptr));
    scripted::add_sync(1, 5);
    scripted::add_sync(2, 6);
    wait_frame();
    EXPECT_EQ(read_sync(), 5);
    ASSERT_TRUE(sound_stop_module(s.play));
    wait_frame();
    EXPECT_EQ(read_sync(), 5) << "a sync reached the program after its play was stopped";
    const uint32_t frames = frame_count.load();
    ASSERT_TRUE(sound_remove_timer_callbacks());
    EXPECT_THROW(machine_wait_for_timer(), ScriptedHang);
    EXPECT_EQ(frame_count.load(), frames);
}

}  // namespace
