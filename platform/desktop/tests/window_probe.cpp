// Shows a known picture in the desktop window for a screenshot: eight
// rectangles (four across, two down) in colours 1 to 8 of palette A. On
// SIGUSR1 it loads palette B without uploading the picture again; Ctrl+C
// (or closing the window) ends it with status 0. Prints "palette A shown"
// and "palette B shown" once each picture has been presented, each with the
// way the window reaches the screen ("palette A shown (renderer)").
#include <csignal>
#include <cstdio>

#include "platform/desktop/window.h"
#include "platform/machine.h"
#include "window_probe_picture.h"

namespace {

volatile std::sig_atomic_t switch_asked = 0;
void on_switch(int) { switch_asked = 1; }

void load_palette(const uint8_t (&palette)[768]) {
    machine_port_out(port_dac_write_index, 0);
    for (uint8_t component : palette) machine_port_out(port_dac_data, component);
}

void show_for_a_moment() {
    for (int i = 0; i < 3; ++i) machine_wait_for_timer();
}

}  // namespace

int main() {
    std::signal(SIGUSR1, on_switch);
    machine_set_video_mode(video_mode_320x200);
    uint8_t picture[display_bytes];
    probe_picture(picture);
    machine_upload_frame(picture);
    load_palette(probe_palette_a);
    show_for_a_moment();
    std::printf("palette A shown (%s)\n", window_path());
    std::fflush(stdout);

    bool switched = false;
    for (int frames = 0; frames < 70 * 30; ++frames) {
        if (machine_port_in(port_keyboard_data) == 1) {
            machine_set_video_mode(video_mode_text);
            machine_exit(0);
        }
        if (switch_asked && !switched) {
            switched = true;
            load_palette(probe_palette_b);
            show_for_a_moment();
            std::printf("palette B shown (%s)\n", window_path());
            std::fflush(stdout);
        }
        machine_wait_for_timer();
    }
    machine_set_video_mode(video_mode_text);
    machine_exit(1);  // nobody ended it in 30 s
}
