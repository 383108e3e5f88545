// The display-frame clock, the music-sync value, the Esc poll and the
// pseudo-random generator.
#include "display/frame_clock.h"

#include "platform/machine.h"

namespace {

// What Esc does; the program's start installs its normal end.
void (*escape_handler)() = nullptr;

}  // namespace

std::atomic<uint32_t> frame_count{0};
uint32_t frames_seen = 0;
std::atomic<int32_t> sync_value{0};
uint32_t random_state = 0;

void on_retrace() { frame_count.fetch_add(1, std::memory_order_relaxed); }

void on_music_sync(uint32_t parameter, uint32_t, uint32_t) {
    if (parameter != 0) sync_value.store(static_cast<int32_t>(parameter), std::memory_order_relaxed);
}

uint32_t wait_frame() {
    const uint32_t first = frame_count.load(std::memory_order_relaxed);
    while (frame_count.load(std::memory_order_relaxed) == first) machine_wait_for_timer();
    return first;
}

void set_escape_handler(void (*handler)()) { escape_handler = handler; }

void poll_escape() {
    if (machine_port_in(port_keyboard_data) == scan_code_escape && escape_handler != nullptr) escape_handler();
}

void seed_random(uint32_t value) { random_state = value; }

int32_t next_random() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int32_t>((random_state >> 16) & 0x7FFF);
}
