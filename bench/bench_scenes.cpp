// One frame of each scene: drawing, the present copy and the frame steps,
// timed over many passes with every wait returning at once. The benchmark
// plays the music's part, sending the values that choose what is drawn and
// finally the one that ends the scene.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "data/assets.h"
#include "data/tables.h"
#include "display/frame_clock.h"
#include "display/screen.h"
#include "platform/machine.h"
#include "platform/null/null_host.h"
#include "platform/sound_kit.h"
#include "scenes/scenes.h"

namespace {

constexpr int passes = 200;

struct Cue {
    int wait;
    int32_t value;
};

void prepare_once() {
    static bool prepared = false;
    if (prepared) return;
    build_tables();
    prepare_assets();
    sound_init();
    sound_set_timer_callbacks(vga_refresh_millihz, true, on_retrace, nullptr, nullptr);
    prepared = true;
}

// Runs a scene to its end with the cues sent at the given waits, and reports
// the time per frame.
void run_scene(benchmark::State& state, void (*scene)(), std::vector<Cue> cues, int32_t mask = 0) {
    prepare_once();
    for (auto _ : state) {
        fade_level = 0;
        mask_select = mask;
        overlay_mask = symbol_masks[0];
        int waits = 0;
        size_t next = 0;
        null_host_on_wait([&] {
            ++waits;
            while (next < cues.size() && cues[next].wait == waits)
                on_music_sync(static_cast<uint32_t>(cues[next++].value), 0, 0);
        });
        scene();
        null_host_on_wait(nullptr);
    }
    // Seconds per frame, shown with an SI prefix (u = microseconds).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * passes,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void intro_credits(benchmark::State& state) { run_scene(state, scene_intro, {{1, 3}, {passes, 2}}); }
void intro_zoom(benchmark::State& state) { run_scene(state, scene_intro, {{1, 6}, {passes, 2}}); }
void rotozoomer(benchmark::State& state) { run_scene(state, scene_rotozoomer, {{1, 0x3A}, {passes, 0x4A}}); }
void rotozoomer_masked(benchmark::State& state) { run_scene(state, scene_rotozoomer, {{1, 0xBA}, {passes, 0xCA}}); }
void spinner(benchmark::State& state) { run_scene(state, scene_spinner, {{1, 6}, {passes, 2}}); }
void still(benchmark::State& state) { run_scene(state, scene_still, {{passes / 2, 1}, {passes, 2}}); }
void tunnel(benchmark::State& state) { run_scene(state, scene_tunnel, {{1, 0x08}, {passes, 0x4F}}); }
void tunnel_masked(benchmark::State& state) { run_scene(state, scene_tunnel, {{1, 0x18}, {passes, 0x4F}}); }

}  // namespace

BENCHMARK(intro_credits)->Unit(benchmark::kMillisecond);
BENCHMARK(intro_zoom)->Unit(benchmark::kMillisecond);
BENCHMARK(rotozoomer)->Unit(benchmark::kMillisecond);
BENCHMARK(rotozoomer_masked)->Unit(benchmark::kMillisecond);
BENCHMARK(spinner)->Unit(benchmark::kMillisecond);
BENCHMARK(still)->Unit(benchmark::kMillisecond);
BENCHMARK(tunnel)->Unit(benchmark::kMillisecond);
BENCHMARK(tunnel_masked)->Unit(benchmark::kMillisecond);
