// The display-frame clock, the music-sync value, the Esc poll and the
// pseudo-random generator shared by every scene.
#pragma once

#include <atomic>
#include <cstdint>

// Display frames counted by on_retrace; read afresh at every test.
extern std::atomic<uint32_t> frame_count;
// Frames whose frame step the running scene has taken (main flow only).
extern uint32_t frames_seen;
// Last non-zero music-sync parameter, or what a scene last wrote.
extern std::atomic<int32_t> sync_value;
extern uint32_t random_state;

// Frame-timer callback: one display frame has begun.
void on_retrace();
// Music-sync callback: a non-zero parameter becomes the sync value.
void on_music_sync(uint32_t parameter, uint32_t position, uint32_t row);
// Returns once frame_count differs from its value on entry (that value).
uint32_t wait_frame();
// True while frame_count is ahead of frames_seen (unsigned comparison).
inline bool frame_step_due() { return frames_seen < frame_count.load(std::memory_order_relaxed); }
inline int32_t read_sync() { return sync_value.load(std::memory_order_relaxed); }
inline void write_sync(int32_t value) { sync_value.store(value, std::memory_order_relaxed); }
// What Esc ends the show with: the program's start installs its normal end
// here, so the scenes below it need not know the start-up.
void set_escape_handler(void (*handler)());
// Calls the Esc handler while the keyboard port shows Esc.
void poll_escape();
void seed_random(uint32_t value);
// Next value 0..32767.
int32_t next_random();
