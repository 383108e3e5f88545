#include "display/frame_clock.h"
#include "scenes/scenes.h"

// Placeholder until the scene is written: waits for the music to end it.
void scene_still() {
    write_sync(0);
    for (;;) {
        if (read_sync() == 2 || read_sync() == 0x4F || (read_sync() & 0x70) == 0x40) return;
        poll_escape();
        wait_frame();
    }
}
