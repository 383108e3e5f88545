// The still picture: still_image shown once, then only its palette moves:
// a settling phase, then a white flash on every music-sync value but 2.
#include <cstring>

#include "data/assets.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "platform/machine.h"
#include "scenes/scenes.h"
#include "scenes/sync_protocol.h"

void scene_still() {
    machine_upload_frame(still_image);
    std::memcpy(base_palette, still_palette, sizeof base_palette);
    apply_fade();
    write_sync(0);
    bool settling = true;

    for (;;) {
        // One reading per pass: a 2 that arrives after the end test waits for
        // the next pass instead of being taken for a flash and lost.
        const int32_t value = read_sync();
        if (value == sync_still_end) return;
        poll_escape();
        if (value != 0) {
            fade_level = 256;
            write_sync(0);
        }
        wait_frame();
        if (palette_dirty) {
            apply_fade();
            palette_dirty = 0;
        }

        while (frame_step_due()) {
            if (settling) {
                // The level left by the previous scene runs out unseen, one
                // step a frame; then the flashes go toward white.
                if (fade_level != 0) {
                    fade_level -= 1;
                } else {
                    fill_palette(fade_target, 63);
                    settling = false;
                }
            } else if (fade_level != 0) {
                palette_dirty = 1;
                fade_level -= 4;
            }
            ++frames_seen;
        }
    }
}
