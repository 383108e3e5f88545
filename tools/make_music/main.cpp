// make-music: writes the show's music module, vexalun4.xm, into a directory.
//
//   make-music [--no-sync] [--list] <output directory>
//
// --no-sync leaves the sync commands out (for level measurements in players that would
// misread them); --list prints the choreography with the time of each cue.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/make_music/choreography.h"
#include "tools/make_music/song.h"
#include "tools/make_music/timeline.h"
#include "tools/make_music/xm_module.h"

namespace {

// Turns a cue's time in seconds into the display frame shown in the listing.
constexpr double display_frames_per_second = 70.086;

// The order column is the cue's absolute pattern; module.orders gives the pattern played there,
// and .at throws if it lies past the order list, which main reports.
void print_choreography(const xm::Module& module) {
    std::printf("%8s %7s %5s %7s %3s %5s  %-10s %s\n", "seconds", "frame", "order", "pattern", "row", "value", "scene",
                "why");
    for (const music::PlacedCue& cue : music::placed_cues()) {
        const double t = music::seconds_at(module, cue.pattern, cue.row);
        std::printf("%8.3f %7.0f %5d %7d %3d  0x%02X  %-10s %s\n", t, t * display_frames_per_second, cue.pattern,
                    module.orders.at(static_cast<std::size_t>(cue.pattern)), cue.row, cue.value,
                    music::scene_name(cue.scene), cue.why);
    }
    std::printf("song length %.3f s, restart position %d\n", music::song_seconds(module), module.restart_position);
}

int usage() {
    std::cerr << "usage: make-music [--no-sync] [--list] <output directory>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool with_sync = true;
    bool list = false;
    std::string out_dir;
    // Flags may come in any position; one argument not starting with '-' is the output directory,
    // and an unknown flag or a second directory gives usage and status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-sync")
            with_sync = false;
        else if (arg == "--list")
            list = true;
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else if (out_dir.empty())
            out_dir = arg;
        else
            return usage();
    }
    // --list without a directory is allowed: it prints the listing and returns before anything is
    // written.
    if (out_dir.empty() && !list) return usage();

    try {
        // Composed once, so the listing and the written file describe the same module.
        const xm::Module module = music::compose(with_sync);
        if (list) print_choreography(module);
        if (out_dir.empty()) return 0;

        const std::vector<std::uint8_t> bytes = xm::serialize(module);
        // Creates any missing parent directories too, so a fresh path works.
        std::filesystem::create_directories(out_dir);
        const std::filesystem::path path = std::filesystem::path(out_dir) / "vexalun4.xm";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Tested after the write, so it covers a file that never opened as well as a failed write.
        if (!out) {
            std::cerr << "make-music: cannot write " << path << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        // Errors from composing, listing, serializing or the filesystem all end here with status
        // 1.
        std::cerr << "make-music: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
