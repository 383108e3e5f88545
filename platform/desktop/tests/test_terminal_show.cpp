// The demo in a terminal with no window system: started in a tmux pane of a
// known size, it draws the title picture in half-block cells of the title's
// colours, and Esc typed in the pane ends the show with the closing screen
// and status 0, the terminal handed back (main screen, cursor shown, plain
// colours).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/vga.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The pane: 160 by 50 cells. The 4:3 picture takes all 50 rows and
// 50 * 8 / 3 = 133 columns (a cell is half as wide as tall), from column 13.
constexpr int pane_columns = 160;
constexpr int pane_rows = 50;
constexpr int picture_columns = 133;
constexpr int picture_left = 13;

// Long enough for a loaded 2-core machine.
constexpr auto step_timeout = std::chrono::seconds(60);

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run_command(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t count;
        while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, count);
        pclose(pipe);
    }
    return output;
}

// A tmux server of our own (its own socket and an empty configuration, in a
// directory of its own), gone with the object.
class Tmux {
public:
    Tmux() : directory_(fs::temp_directory_path() / ("demo-terminal-test-" + std::to_string(getpid()))) {
        fs::create_directories(directory_);
        std::ofstream(directory_ / "tmux.conf") << "set -g status off\nset -g history-limit 0\n";
    }
    ~Tmux() {
        run("kill-server");
        fs::remove_all(directory_);
    }
    std::string run(const std::string& arguments) const {
        return run_command("env -u TMUX tmux -S " + quoted((directory_ / "socket").string()) + " -f " +
                           quoted((directory_ / "tmux.conf").string()) + " " + arguments + " 2>&1");
    }
    std::string capture(bool with_colours) const {
        return run(with_colours ? "capture-pane -p -e -N" : "capture-pane -p");
    }

    // Polls until `done` says yes about the pane's text, or the time is up.
    template <typename Test>
    bool wait_for(Test done, bool with_colours = false) const {
        const auto give_up = Clock::now() + step_timeout;
        while (Clock::now() < give_up) {
            if (done(capture(with_colours))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return false;
    }

private:
    fs::path directory_;
};

// A terminal cell as capture-pane shows it: its glyph and colours.
struct PaneCell {
    std::string glyph;
    int foreground = -1, background = -1;  // 0xRRGGBB, -1 the default
};

// Splits capture-pane -e output into rows of cells, following its SGR
// sequences.
std::vector<std::vector<PaneCell>> parse_pane(const std::string& text) {
    std::vector<std::vector<PaneCell>> rows(1);
    int foreground = -1, background = -1;
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            rows.emplace_back();
            ++i;
        } else if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            const size_t end = text.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') {
                std::vector<int> p;
                for (size_t at = i + 2; at <= end;) {
                    const size_t stop = text.find_first_of(";m", at);
                    p.push_back(stop > at ? std::atoi(text.substr(at, stop - at).c_str()) : 0);
                    at = stop + 1;
                }
                for (size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) foreground = background = -1;
                    if (p[k] == 39) foreground = -1;
                    if (p[k] == 49) background = -1;
                    if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        (p[k] == 38 ? foreground : background) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                        k += 4;
                    } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        k += 2;  // palette colours do not match any 24-bit colour
                    }
                }
            }
            i = end + 1;
        } else {
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            rows.back().push_back({text.substr(i, length), foreground, background});
            i += length;
        }
    }
    return rows;
}

constexpr char upper_half[] = "\xe2\x96\x80";
constexpr char full_block[] = "\xe2\x96\x88";

// The two pixel colours a cell shows, or -1s for a cell of text.
std::pair<int, int> cell_pixels(const PaneCell& cell) {
    if (cell.glyph == upper_half) return {cell.foreground, cell.background};
    if (cell.glyph == full_block) return {cell.foreground, cell.foreground};
    if (cell.glyph == " ") return {cell.background, cell.background};
    return {-1, -1};
}

// The title picture as the build made it: a 320x200 PCX file, run-length
// coded, with its 256 colours (8 bits a component) at the end.
struct Title {
    std::vector<uint8_t> pixels;
    int colours[256] = {};

    bool read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.size() < 128 + 768) return false;
        for (size_t at = 128; at < bytes.size() - 768 && pixels.size() < 64000;) {
            const uint8_t code = bytes[at++];
            if (code < 192) {
                pixels.push_back(code);
            } else {
                for (int n = code - 192; n > 0 && pixels.size() < 64000; --n) pixels.push_back(bytes[at]);
                ++at;
            }
        }
        const uint8_t* palette = bytes.data() + bytes.size() - 768;
        for (int i = 0; i < 256; ++i)
            colours[i] = vga_component_to_8bit(palette[3 * i] >> 2) << 16 |
                         vga_component_to_8bit(palette[3 * i + 1] >> 2) << 8 |
                         vga_component_to_8bit(palette[3 * i + 2] >> 2);
        return pixels.size() == 64000;
    }
    // Whether `colour` is the title's colour at (x, y) or at a pixel next
    // to it, so that a sample a pixel off either way counts.
    bool shows_near(int x, int y, int colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = std::clamp(x + dx, 0, 319), ny = std::clamp(y + dy, 0, 199);
                if (colours[pixels[static_cast<size_t>(ny * 320 + nx)]] == colour) return true;
            }
        return false;
    }
};

// How the pane compares with the title: how many of the picture's
// half-cell pixels show the title's colour where they sit.
struct TitleMatch {
    int pixels = 0;
    int matching = 0;
    int half_block_cells = 0;
    std::set<int> colours_matched;
};

TitleMatch compare_with_title(const std::string& pane_text, const Title& title) {
    TitleMatch match;
    const auto rows = parse_pane(pane_text);
    for (int row = 0; row < pane_rows; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            match.pixels += 2;
            const int at = picture_left + column;
            if (row >= static_cast<int>(rows.size()) || at >= static_cast<int>(rows[static_cast<size_t>(row)].size()))
                continue;
            const PaneCell& cell = rows[static_cast<size_t>(row)][static_cast<size_t>(at)];
            if (cell.glyph == upper_half) ++match.half_block_cells;
            const auto [upper, lower] = cell_pixels(cell);
            // The centres of the cell's two pixels in the picture.
            const int x = (2 * column + 1) * 320 / (2 * picture_columns);
            for (const auto& [y, shown] : {std::pair{4 * row + 1, upper}, std::pair{4 * row + 3, lower}}) {
                if (!title.shows_near(x, y, shown)) continue;
                ++match.matching;
                match.colours_matched.insert(shown);
            }
        }
    }
    return match;
}

TEST(DemoInTerminal, DrawsTheTitleInHalfBlocksAndEndsOnEscWithTheClosingScreen) {
    const fs::path show = DEMO_SHOW_DIR;
    if (!fs::exists(show / "vexalun4.xm") || !fs::exists(show / "fullscrn.pcx"))
        GTEST_SKIP() << "the show's files are missing from " << show << " (the build's `show` target makes them)";
    if (std::system("command -v tmux >/dev/null") != 0)
        GTEST_SKIP() << "tmux is not installed (tools/install-deps.sh installs it)";
    Title title;
    ASSERT_TRUE(title.read(show / "fullscrn.pcx"));

    const Tmux tmux;
    const std::string demo = "cd " + quoted(show.string()) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                             quoted(DEMO_PROGRAM) + "; echo status=$?; exec sleep 3600";
    const std::string started = tmux.run("new-session -d -x " + std::to_string(pane_columns) + " -y " +
                                         std::to_string(pane_rows) + " -e COLORTERM=truecolor " + quoted(demo));
    ASSERT_EQ(started, "");
    ASSERT_EQ(tmux.run("display -p '#{pane_width}x#{pane_height}'"), "160x50\n");

    // No window system here, so the set-up screen offers the sound and the
    // flashes, not the display.
    std::string text;
    ASSERT_TRUE(tmux.wait_for([&](const std::string& pane) {
        text = pane;
        return pane.find("Set-up") != std::string::npos && pane.find("Flashes") != std::string::npos;
    })) << text;
    EXPECT_EQ(text.find("Display"), std::string::npos) << text;
    EXPECT_NE(text.find("< Full >"), std::string::npos) << "full flashes by default\n" << text;
    tmux.run("send-keys Enter");

    // The title, steady between its fade-in and the first flash; the best
    // look at it counts.
    TitleMatch best;
    const bool title_seen = tmux.wait_for(
        [&](const std::string& pane) {
            const TitleMatch match = compare_with_title(pane, title);
            if (match.matching > best.matching) {
                best = match;
                text = pane;
            }
            return match.matching * 100 >= match.pixels * 95;
        },
        true);
    EXPECT_TRUE(title_seen) << "best: " << best.matching << " of " << best.pixels << " pixels\n" << text;
    EXPECT_GT(best.half_block_cells, 2000);
    EXPECT_GE(best.colours_matched.size(), 40u);

    // A key and Esc in one go: the Esc must not be lost behind the key that
    // came before it within the same display frame. (Esc followed at once by
    // a key is that key with Alt, as the next test shows.)
    tmux.run("send-keys a Escape");
    ASSERT_TRUE(tmux.wait_for([&](const std::string& pane) {
        text = pane;
        return pane.find("status=") != std::string::npos;
    })) << text;
    EXPECT_NE(text.find("Vexalune by ZUXEN"), std::string::npos) << text;
    EXPECT_NE(text.find("Greets go out to:"), std::string::npos) << text;
    EXPECT_NE(text.find("status=0\n"), std::string::npos) << text;
    // Plain colours again: the closing screen carries no colour sequence.
    const std::string coloured = tmux.capture(true);
    EXPECT_EQ(coloured.find("\x1b["), std::string::npos) << coloured;
    EXPECT_EQ(tmux.run("display -p '#{alternate_on} #{cursor_flag}'"), "0 1\n");
}

// demo started in a tmux pane with no window system and no sound device,
// past the set-up screen (after `at_setup` is typed there) and showing its
// picture; false when it does not get there.
bool start_show(const Tmux& tmux, const std::string& at_setup, std::string& text) {
    const std::string demo = "cd " + quoted(DEMO_SHOW_DIR) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                             quoted(DEMO_PROGRAM) + "; echo status=$?; exec sleep 3600";
    if (tmux.run("new-session -d -x 160 -y 50 -e COLORTERM=truecolor " + quoted(demo)) != "") return false;
    if (!tmux.wait_for([&](const std::string& pane) {
            text = pane;
            return pane.find("Set-up") != std::string::npos;
        }))
        return false;
    if (!at_setup.empty()) {
        tmux.run("send-keys " + at_setup);
        // The keys have been read by the time a key after them is.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        text = tmux.capture(false);
        if (text.find("Set-up") == std::string::npos) return false;
    }
    tmux.run("send-keys Enter");
    return tmux.wait_for([&](const std::string& pane) {
        text = pane;
        return pane.find(upper_half) != std::string::npos;
    });
}

bool show_ended(const std::string& pane) { return pane.find("status=") != std::string::npos; }

// Alt+Enter and Alt+a come from a terminal as ESC and the key in one go:
// neither is Esc, at the set-up screen or during the show.
TEST(DemoInTerminal, AltKeysAreNotEsc) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    const Tmux tmux;
    std::string text;
    ASSERT_TRUE(start_show(tmux, "M-Enter M-a", text)) << text;
    tmux.run("send-keys M-Enter M-a");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    text = tmux.capture(false);
    EXPECT_FALSE(show_ended(text)) << text;
    EXPECT_NE(text.find(upper_half), std::string::npos) << text;
    tmux.run("send-keys Escape");
    ASSERT_TRUE(tmux.wait_for([&](const std::string& pane) {
        text = pane;
        return show_ended(pane);
    })) << text;
    EXPECT_NE(text.find("status=0\n"), std::string::npos) << text;
}

// 200 KB pasted into the terminal, then Esc or Ctrl+C: the show ends
// within a second of the key, not once the paste has trickled through.
class KeyBehindAPaste : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyBehindAPaste, EndsTheShowWithinASecond) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    const Tmux tmux;
    std::string text;
    ASSERT_TRUE(start_show(tmux, "", text)) << text;
    const fs::path paste = fs::temp_directory_path() / ("demo-paste-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(paste);
        for (int line = 0; out.tellp() < 200 * 1024; ++line)
            out << "line " << line << ": the quick brown fox jumps over the lazy dog\n";
    }
    ASSERT_EQ(tmux.run("load-buffer " + quoted(paste.string())), "");
    fs::remove(paste);
    ASSERT_EQ(tmux.run("paste-buffer"), "");
    tmux.run(std::string("send-keys ") + GetParam());
    const auto sent = Clock::now();
    bool ended = false;
    while (!ended && Clock::now() < sent + std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        text = tmux.capture(false);
        ended = show_ended(text);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    ASSERT_TRUE(ended) << text;
    EXPECT_LT(seconds, 1.0);
    EXPECT_NE(text.find("status=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Greets go out to:"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyBehindAPaste, ::testing::Values("Escape", "C-c"),
                         [](const auto& info) { return std::string(info.param[0] == 'E' ? "esc" : "ctrl_c"); });

}  // namespace
