// Screenshots of the desktop window on a virtual X server: the picture in
// the adapter's colours, in the 4:3 shape, and recoloured on screen by a
// palette upload alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/vga.h"
#include "window_probe_picture.h"

namespace {

namespace fs = std::filesystem;

// The X screen is the window's default size, so the window fills it.
constexpr int screen_width = 640;
constexpr int screen_height = 480;

bool have_tool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null").c_str()) == 0;
}

struct Screenshot {
    std::vector<uint8_t> rgb;
    bool read(const fs::path& png) {
        const fs::path raw = png.string() + ".rgb";
        const std::string command = "convert '" + png.string() + "' -depth 8 rgb:'" + raw.string() + "'";
        if (std::system(command.c_str()) != 0) return false;
        std::ifstream file(raw, std::ios::binary);
        rgb.assign(std::istreambuf_iterator<char>(file), {});
        return rgb.size() == size_t{screen_width} * screen_height * 3;
    }
    std::string colour_at(int x, int y) const {
        const size_t at = (size_t(y) * screen_width + size_t(x)) * 3;
        return std::to_string(rgb[at]) + "," + std::to_string(rgb[at + 1]) + "," + std::to_string(rgb[at + 2]);
    }
};

std::string palette_colour(const uint8_t (&palette)[768], int entry) {
    return std::to_string(vga_component_to_8bit(palette[3 * entry])) + "," +
           std::to_string(vga_component_to_8bit(palette[3 * entry + 1])) + "," +
           std::to_string(vga_component_to_8bit(palette[3 * entry + 2]));
}

// Screen points and the colour entry the picture has there. 320x200 shown
// 4:3 on 640x480 is 2 screen pixels per picture pixel across and 2.4 down,
// with no border: the corner screen pixels still show the picture, and the
// rows just above and below y = 240 show picture rows 97 and 102.
struct Point {
    int x, y, entry;
};
const Point points[] = {
    {80, 120, 1},  {240, 120, 2}, {400, 120, 3}, {560, 120, 4}, {80, 360, 5},  {240, 360, 6},
    {400, 360, 7}, {560, 360, 8}, {0, 0, 1},     {639, 479, 8}, {320, 233, 3}, {320, 246, 7},
};

void expect_picture(const Screenshot& shot, const uint8_t (&palette)[768], const char* which) {
    for (const Point& point : points)
        EXPECT_EQ(shot.colour_at(point.x, point.y), palette_colour(palette, point.entry))
            << which << " at (" << point.x << ", " << point.y << "), colour " << point.entry;
}

// Screenshots of the probe's window with each palette, and what the probe
// said; `path` is DEMO_WINDOW_PATH's value ("" leaves it unset).
struct ProbeRun {
    ChildResult result;
    std::string log;
    Screenshot palette_a, palette_b;
    bool shots = false;
};

ProbeRun run_probe(const std::string& path) {
    ProbeRun probe;
    const fs::path out = fs::temp_directory_path() /
                         ("desktop_screenshot_" + std::to_string(getpid()) + (path.empty() ? "" : "_") + path);
    fs::create_directories(out);
    ChildRun run;
    run.arguments = {"/usr/bin/env",
                     "xvfb-run",
                     "-a",
                     "-s",
                     "-screen 0 " + std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                     DESKTOP_TAKE_SCREENSHOTS,
                     DESKTOP_WINDOW_PROBE,
                     out.string()};
    run.unset_environment = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DEMO_WINDOW_PATH"};
    // In a sanitizer build, the X, D-Bus and OpenGL client libraries that
    // SDL loads keep allocations to the end, which the leak checker would
    // report as the probe's.
    run.set_environment = {{"SDL_AUDIODRIVER", "dummy"}, {"LSAN_OPTIONS", "detect_leaks=0"}};
    if (!path.empty()) run.set_environment.emplace_back("DEMO_WINDOW_PATH", path);
    run.kill_after_seconds = 60;
    probe.result = run_child(run);
    std::ifstream probe_log(out / "probe.log");
    probe.log.assign(std::istreambuf_iterator<char>(probe_log), {});
    probe.shots = probe.palette_a.read(out / "palette_a.png") && probe.palette_b.read(out / "palette_b.png");
    fs::remove_all(out);
    return probe;
}

bool have_screenshot_tools() {
    for (const char* tool : {"xvfb-run", "xauth", "import", "convert"})
        if (!have_tool(tool)) return false;
    return true;
}

TEST(WindowScreenshot, ShowsThePictureInTheDacColoursAndRecoloursItOnPaletteUpload) {
    if (!have_screenshot_tools()) GTEST_SKIP() << "the X tools are not installed (tools/install-deps.sh installs them)";
    const ProbeRun probe = run_probe("");
    ASSERT_TRUE(probe.result.exited) << probe.result.output << probe.log;
    EXPECT_EQ(probe.result.status, 0) << probe.result.output << probe.log;
    ASSERT_TRUE(probe.shots) << probe.result.output << probe.log;
    expect_picture(probe.palette_a, probe_palette_a, "palette A");
    expect_picture(probe.palette_b, probe_palette_b, "palette B");
}

// How many screen pixels differ between two screenshots.
size_t pixels_differing(const Screenshot& one, const Screenshot& other) {
    size_t differing = 0;
    for (size_t at = 0; at + 2 < one.rgb.size() && at + 2 < other.rgb.size(); at += 3)
        if (one.rgb[at] != other.rgb[at] || one.rgb[at + 1] != other.rgb[at + 1] ||
            one.rgb[at + 2] != other.rgb[at + 2])
            ++differing;
    return differing;
}

// The way a desktop with a graphics processor takes, an SDL renderer with
// vsync, here on Mesa's OpenGL in software: the same picture, pixel for
// pixel, as the window's own surface gives, with either palette.
TEST(WindowScreenshot, RendererPathShowsWhatTheSurfacePathShows) {
    if (!have_screenshot_tools()) GTEST_SKIP() << "the X tools are not installed (tools/install-deps.sh installs them)";
    const ProbeRun surface = run_probe("surface");
    const ProbeRun renderer = run_probe("renderer");
    for (const ProbeRun* probe : {&surface, &renderer}) {
        ASSERT_TRUE(probe->result.exited) << probe->result.output << probe->log;
        EXPECT_EQ(probe->result.status, 0) << probe->result.output << probe->log;
        ASSERT_TRUE(probe->shots) << probe->result.output << probe->log;
    }
    EXPECT_NE(surface.log.find("palette A shown (surface)"), std::string::npos) << surface.log;
    EXPECT_NE(renderer.log.find("palette A shown (renderer)"), std::string::npos) << renderer.log;
    EXPECT_NE(renderer.log.find("palette B shown (renderer)"), std::string::npos) << renderer.log;
    expect_picture(renderer.palette_a, probe_palette_a, "renderer, palette A");
    expect_picture(renderer.palette_b, probe_palette_b, "renderer, palette B");
    EXPECT_EQ(pixels_differing(renderer.palette_a, surface.palette_a), 0u);
    EXPECT_EQ(pixels_differing(renderer.palette_b, surface.palette_b), 0u);
}

}  // namespace
