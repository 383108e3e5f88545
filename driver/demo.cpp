// Start-up, the scene cycle, the normal end and the end on a sound-kit error.
#include "driver/demo.h"

#include <cstring>

#include "data/assets.h"
#include "data/tables.h"
#include "display/console.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "platform/machine.h"
#include "platform/sound_kit.h"
#include "scenes/scenes.h"

const char* const module_file_name = "vexalun4.xm";
int32_t refresh_rate = 0;
SoundModule* music_module = nullptr;
int32_t play_handle = 0;

namespace {

// The character code console_read_key gives for Esc, not a keyboard scan code.
constexpr int key_escape = 27;
// The rate used when the kit reports 0, passed to the timer callbacks in place of a measured one.
constexpr int32_t free_running_rate = 70000;

const char* const refresh_warning =
    "Warning! Unable to synchronize to display refresh!\n"
    "This can lead to problems in music output and flickering.\n"
    "This usually happens only when running under Windows 95 - please consider\n"
    "running DOS programs in DOS instead.\n"
    "Press Esc to quit or any other key to continue\n";

void print_closing_screen() {
    print_line("Vexalune by ZUXEN\n");
    print_line("Code      Graphics   Music");
    print_line("Pendrix   Mylso      Quob");
    print_line("\nGreets go out to:");
    print_line("\tNightfall\n\tCosine Drift\n\tParallax\n\tHalcyon\n\tMode X\n\tSinebow\n\tRaster Kids");
    print_line("\tand everyone we met at the party");
}

// One cycle runs the five scenes in this fixed order, each until it returns.
void run_scene_cycle() {
    scene_intro();
    scene_rotozoomer();
    scene_spinner();
    scene_still();
    scene_tunnel();
}

}  // namespace

void fatal_sound_error() {
    machine_set_video_mode(video_mode_text);
    print_formatted("MIDAS error: %s\n", sound_error_message(sound_last_error()));
    sound_close();
    machine_exit(255);
}

void shutdown_demo() {
    // The sync callback is removed before the module stops; every failing call ends through
    // fatal_sound_error instead.
    if (!sound_set_music_sync(play_handle, nullptr)) fatal_sound_error();
    if (!sound_stop_module(play_handle)) fatal_sound_error();
    if (!sound_free_module(music_module)) fatal_sound_error();
    if (!sound_remove_timer_callbacks()) fatal_sound_error();
    if (!sound_close()) fatal_sound_error();
    machine_set_video_mode(video_mode_text);
    while (console_key_waiting()) console_read_key();
    print_closing_screen();
    machine_exit(0);
}

int demo_main(int argc, char** argv) {
    // Installed first, so an Esc polled in any scene ends through shutdown_demo.
    set_escape_handler(shutdown_demo);
    sound_startup();
    if (!sound_config()) {
        // A false config with no kit error means the user cancelled set-up.
        if (sound_last_error() != 0) fatal_sound_error();
        print_formatted("User exit!\n");
        return exit_setup_cancelled;
    }

    refresh_rate = sound_refresh_rate();
    // 0 means the kit could not measure the refresh; any key but Esc goes on at the free-running
    // rate.
    if (refresh_rate == 0) {
        print_formatted("%s", refresh_warning);
        if (console_read_key() == key_escape) return exit_refresh_declined;
        refresh_rate = free_running_rate;
    }

    if (!sound_init()) fatal_sound_error();
    music_module = sound_load_module(module_file_name);
    if (music_module == nullptr) fatal_sound_error();

    // -loop gives -1, which the cycle loop never counts down to 0; a count of 0 runs no cycle at
    // all.
    int32_t cycles_left = parse_cycle_count(argc, argv);

    build_tables();
    seed_random(machine_port_in(port_timer_counter));
    prepare_assets();

    // Starts on black: fade_level 256 shows fade_target, all zeros, uploaded right after the mode
    // switch and before any scene draws.
    std::memset(back_buffer, 0, sizeof back_buffer);
    fill_palette(fade_target, 0);
    fade_level = 256;
    machine_set_video_mode(video_mode_320x200);
    apply_fade();

    // The timer drives on_retrace, which wait_frame counts on; the sync callback is set only once
    // play returns a non-zero handle.
    if (!sound_set_timer_callbacks(refresh_rate, true, on_retrace, nullptr, nullptr)) fatal_sound_error();
    play_handle = sound_play_module(music_module, true);
    if (play_handle == 0) fatal_sound_error();
    if (!sound_set_music_sync(play_handle, on_music_sync)) fatal_sound_error();

    while (cycles_left != 0) {
        run_scene_cycle();
        if (cycles_left > 0) --cycles_left;
    }
    shutdown_demo();
}
