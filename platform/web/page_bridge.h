// The page around the program: each call is one function of page.js,
// reached through Emscripten. The waiting calls suspend the program (with
// Asyncify) and let the browser run.
#pragma once

#include <cstddef>
#include <cstdint>

// Which clock the page asked for: the display frame to hold at (index.html?frame=N),
// or -1 to run in real time on the audio clock.
int64_t page_frame_target();
// The byte the timer port gives at start-up.
int page_seed();
// Whether the visitor asked for gentler flashes (the start screen's check
// box, ticked by default where the system asks for reduced motion).
bool page_gentle_flashes();
// Shows a 320x200 picture on the canvas: a colour index a pixel, and 256
// colours of three 8-bit components.
void page_present(const uint8_t* pixels, const uint8_t* palette);
// Shows the console text instead of the picture (text mode) or the picture.
void page_show_text(bool text);
// Suspends until the browser's next animation frame.
void page_wait_animation_frame();
// Suspends briefly so the page stays responsive during a long virtual run.
void page_yield();
// Suspends for ever: the page keeps showing what it shows.
[[noreturn]] void page_hold();
// The stream sample at the speakers now (0 before the sound starts).
double page_heard_sample();
// Appends interleaved 16-bit stereo samples to the sound stream.
void page_queue_audio(const int16_t* samples, size_t frames);
// Drops the samples queued but not yet played.
void page_flush_audio();
// Appends text to the page's console.
void page_console_write(const char* text, size_t length);
// The next scan code from the keys pressed and released, -1 when none.
int page_next_scan_code();
// Records a delivered sync for the page's log.
void page_log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t row, uint32_t channel, uint32_t value);
// Records the display clock against the heard sample for the page's log.
void page_log_clock(uint64_t frame, double heard_program_sample, double stream_offset);
// The show has ended with this status.
void page_ended(int status);
