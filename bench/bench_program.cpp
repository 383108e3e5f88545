// Timings of the program's own work beside a floor: a plain 64000-byte copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "data/assets.h"
#include "data/tables.h"
#include "display/screen.h"
#include "image/pcx.h"
#include "platform/machine.h"

namespace {

// The show's files, made by the build.
struct InShowDirectory {
    // Runs during static initialisation, before main, so every relative file name below (such as
    // presid.pcx) resolves in the show directory the build names.
    InShowDirectory() { std::filesystem::current_path(DEMO_SHOW_DIR); }
};
const InShowDirectory in_show_directory;

void copy_floor(benchmark::State& state) {
    // Static, so the two 64000-byte arrays stay off the stack; DoNotOptimize and ClobberMemory
    // keep the copy from being dropped.
    static uint8_t source[display_bytes];
    static uint8_t target[display_bytes];
    for (auto _ : state) {
        std::memcpy(target, source, sizeof target);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copy_floor);

void present_copy(benchmark::State& state) {
    for (auto _ : state) machine_upload_frame(back_buffer);
}
BENCHMARK(present_copy);

void fade(benchmark::State& state) {
    // White target and a 0..63 ramp for the base, so nearly every component moves as the level
    // changes.
    fill_palette(fade_target, 63);
    for (int i = 0; i < 768; ++i) base_palette[i] = static_cast<uint8_t>(i % 64);
    int32_t level = 0;
    for (auto _ : state) {
        fade_level = level;
        // Steps 0, 4, …, 252 and wraps to 0, inside the range apply_fade leaves unclamped.
        level = (level + 4) & 255;
        apply_fade();
    }
}
BENCHMARK(fade);

void pcx_reader(benchmark::State& state) {
    for (auto _ : state) load_pcx("presid.pcx");
}
BENCHMARK(pcx_reader)->Unit(benchmark::kMicrosecond);

void asset_preparation(benchmark::State& state) {
    build_tables();
    // Each timed pass also rebuilds the tunnel tables, since prepare_assets calls
    // build_tunnel_tables.
    for (auto _ : state) prepare_assets();
}
BENCHMARK(asset_preparation)->Unit(benchmark::kMillisecond);

void tables(benchmark::State& state) {
    for (auto _ : state) build_tables();
}
BENCHMARK(tables)->Unit(benchmark::kMicrosecond);

void tunnel_tables(benchmark::State& state) {
    for (auto _ : state) build_tunnel_tables();
}
BENCHMARK(tunnel_tables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
