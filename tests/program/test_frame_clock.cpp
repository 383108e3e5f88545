// The frame clock, the present step's frame wait, music sync and the random
// generator.
#include "platform/sound_kit.h"
#include "program_fixture.h"

namespace {

// Starts the sound kit and installs the program's frame timer, as start-up
// does.
void start_frame_timer() {
    ASSERT_TRUE(sound_init());
    ASSERT_TRUE(sound_set_timer_callbacks(vga_refresh_millihz, true, on_retrace, nullptr, nullptr));
}

TEST_F(ProgramTest, WaitFrameReturnsTheCountOnEntryOnceItChanges) {
    start_frame_timer();
    scripted::set_frames_per_wait({3});
    frame_count.store(10);
    EXPECT_EQ(wait_frame(), 10u);
    EXPECT_EQ(frame_count.load(), 13u);
}

TEST_F(ProgramTest, CatchUpTakesOneStepPerElapsedFrameWhateverTheWait) {
    start_frame_timer();
    // A slow machine: each present sees one, two or three frames pass.
    scripted::set_frames_per_wait({1, 2, 3});
    int steps = 0;
    for (int pass = 0; pass < 30; ++pass) {
        wait_frame();
        while (frame_step_due()) {
            ++steps;
            ++frames_seen;
        }
        EXPECT_EQ(static_cast<uint32_t>(steps), frame_count.load());
    }
    EXPECT_EQ(steps, 60);
}

TEST_F(ProgramTest, PresentCopiesBackBufferAndUploadsOnlyWhenDirty) {
    start_frame_timer();
    back_buffer[0] = 9;
    back_buffer[63999] = 200;
    palette_dirty = 0;
    present_frame();
    back_buffer[0] = 10;  // a change after the present shows only with the next one
    EXPECT_EQ(scripted::frame_upload_count(), 1u);
    EXPECT_TRUE(scripted::palette_uploads().empty());
    EXPECT_EQ(scripted::frame_uploads()[0].pixels[0], 9);
    EXPECT_EQ(scripted::frame_uploads()[0].pixels[63999], 200);
    EXPECT_EQ(scripted::frame_uploads()[0].frame, 1u);

    palette_dirty = 1;
    present_frame();
    EXPECT_EQ(scripted::frame_uploads()[1].pixels[0], 10);
    EXPECT_EQ(scripted::palette_uploads().size(), 1u);
    EXPECT_EQ(palette_dirty, 0);
    const auto& calls = scripted::calls();
    EXPECT_EQ(calls[calls.size() - 2], "upload_frame");
    EXPECT_EQ(calls.back(), "palette_upload");
}

TEST_F(ProgramTest, MusicSyncKeepsTheLastNonZeroParameter) {
    on_music_sync(0x21, 3, 16);
    EXPECT_EQ(read_sync(), 0x21);
    on_music_sync(0, 3, 17);
    EXPECT_EQ(read_sync(), 0x21);
    // Two channels in one row: the later (higher) channel's value stays.
    on_music_sync(5, 4, 0);
    on_music_sync(0x4F, 4, 0);
    EXPECT_EQ(read_sync(), 0x4F);
    on_music_sync(255, 4, 1);
    EXPECT_EQ(read_sync(), 255);
}

TEST_F(ProgramTest, RetraceAddsOneFrame) {
    frame_count.store(0xFFFFFFFFu);
    on_retrace();
    EXPECT_EQ(frame_count.load(), 0u);
    on_retrace();
    EXPECT_EQ(frame_count.load(), 1u);
}

TEST_F(ProgramTest, RandomSequenceFromSeedZero) {
    seed_random(0);
    EXPECT_EQ(next_random(), 0);
    EXPECT_EQ(random_state, 12345u);
    EXPECT_EQ(next_random(), 21468);
    EXPECT_EQ(random_state, 3554416254u);
    EXPECT_EQ(next_random(), 9988);
    EXPECT_EQ(random_state, 2802067423u);
    for (int i = 0; i < 1000; ++i) {
        const int32_t value = next_random();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

// Starts all that the shutdown takes down again, as start-up does.
void start_like_the_program() {
    start_frame_timer();
    music_module = sound_load_module(module_file_name);
    ASSERT_NE(music_module, nullptr);
    play_handle = sound_play_module(music_module, true);
    ASSERT_NE(play_handle, 0);
    ASSERT_TRUE(sound_set_music_sync(play_handle, on_music_sync));
}

TEST_F(ProgramTest, EscPollEndsOnlyWhilePortShowsEscPress) {
    start_like_the_program();
    scripted::add_key(1, 0x1E);  // another key
    scripted::add_key(2, 0x81);  // Esc released
    scripted::add_key(3, 1);     // Esc pressed
    for (int frame = 1; frame <= 2; ++frame) {
        wait_frame();
        EXPECT_NO_THROW(poll_escape());
    }
    wait_frame();
    // The poll ends the program through the normal shutdown, status 0.
    try {
        poll_escape();
        ADD_FAILURE() << "Esc did not end the program";
    } catch (const ScriptedExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_NE(scripted::console_output().find("Greets go out to:"), std::string::npos);
}

}  // namespace
