// The emulated display drawn in the terminal the program runs in, for when
// no window can be opened: the adapter's memory in its current DAC colours
// as half-block character cells, on the terminal's alternate screen. Frames
// that the terminal cannot take in time are dropped, never queued, so the
// picture stays with the music. Runs on the main thread only.
#pragma once

#include <chrono>

// Standard output is a terminal that can show colours (TERM neither unset
// nor "dumb").
bool terminal_display_possible();
// Takes over the terminal's screen; false (and nothing changed) when it is
// not possible.
bool terminal_display_open();
// Finishes the frame being written, then hands the screen back: colours
// reset, alternate screen cleared and left, cursor shown.
void terminal_display_close();
// The picture or the palette changed: the next present shows it.
void terminal_display_mark_changed();
// Starts writing the adapter's current state, if it changed (or the
// terminal was resized) and the previous frame has gone out; otherwise the
// frame is skipped.
void terminal_display_present_if_changed();
// Goes on writing a frame the terminal has not taken whole yet, while
// `keep_going` says so, for at most `limit`. Returns at once when nothing
// is left to write.
void terminal_display_write_while(bool (*keep_going)(), std::chrono::nanoseconds limit);
