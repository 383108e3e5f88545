// The picture as terminal cells: where it sits, which colours its cells take,
// and the bytes that bring a terminal from one frame to the next, checked
// byte for byte on small cases and, on longer runs of frames, by playing the
// bytes on a model terminal and comparing what it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/desktop/terminal_picture.h"

namespace {

TEST(TerminalColourChoice, FollowsColortermThenTerm) {
    struct Case {
        const char* term;
        const char* colorterm;
        TerminalColours colours;
    };
    const Case cases[] = {
        {"xterm-256color", "truecolor", TerminalColours::direct},
        {"screen-256color", "24bit", TerminalColours::direct},
        {"xterm-256color", nullptr, TerminalColours::xterm256},
        {"tmux-256color", "", TerminalColours::xterm256},
        {"xterm-direct", nullptr, TerminalColours::direct},
        {"xterm", nullptr, TerminalColours::direct},
        {"screen", nullptr, TerminalColours::direct},
        {"linux", "yes", TerminalColours::direct},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal_colours_for(c.term, c.colorterm), c.colours)
            << c.term << " / " << (c.colorterm ? c.colorterm : "(unset)");

    EXPECT_TRUE(terminal_shows_colour("xterm-256color"));
    EXPECT_TRUE(terminal_shows_colour("linux"));
    EXPECT_FALSE(terminal_shows_colour("dumb"));
    EXPECT_FALSE(terminal_shows_colour(""));
    EXPECT_FALSE(terminal_shows_colour(nullptr));
}

TEST(TerminalLayout, FitsTheLargest4x3AreaCentred) {
    // A cell is half as wide as tall, so 4:3 is 8 cells across per 3 down.
    struct Case {
        int columns, rows;
        TerminalLayout layout;
    };
    const Case cases[] = {
        {160, 50, {160, 50, 13, 0, 133, 50}},  // wide: full height, bars left and right
        {80, 24, {80, 24, 8, 0, 64, 24}},     {80, 30, {80, 30, 0, 0, 80, 30}},  // exactly 4:3
        {40, 50, {40, 50, 0, 17, 40, 15}},                                    // tall: full width, bars above and below
        {8, 3, {8, 3, 0, 0, 8, 3}},           {2, 50, {2, 50, 1, 25, 0, 0}},  // too narrow for a single row
        {0, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal_layout(c.columns, c.rows), c.layout) << c.columns << "x" << c.rows;
}

TEST(TerminalPalette, DirectColourScalesTheDacComponentsTo8Bits) {
    uint8_t dac[768] = {};
    for (int k = 0; k < 64; ++k) {
        dac[3 * k] = static_cast<uint8_t>(k);
        dac[3 * k + 1] = static_cast<uint8_t>(63 - k);
        dac[3 * k + 2] = static_cast<uint8_t>(k / 2);
    }
    uint32_t palette[256];
    terminal_palette(dac, TerminalColours::direct, palette);
    for (int k = 0; k < 64; ++k) {
        const auto scaled = [](int c) { return static_cast<uint32_t>(std::lround(c * 255.0 / 63.0)); };
        EXPECT_EQ(palette[k], scaled(k) << 16 | scaled(63 - k) << 8 | scaled(k / 2)) << "entry " << k;
    }
}

TEST(TerminalPalette, Xterm256TakesTheNearestCubeOrGreyEntry) {
    struct Case {
        uint8_t r, g, b, index;
    };
    const Case cases[] = {
        {0, 0, 0, 16},        {255, 255, 255, 231}, {255, 0, 0, 196},     {0, 255, 0, 46},
        {0, 0, 255, 21},      {95, 135, 175, 67},   {128, 128, 128, 244}, {8, 8, 8, 232},
        {238, 238, 238, 255}, {100, 0, 0, 52},      {120, 130, 140, 244},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xterm256_index(c.r, c.g, c.b), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// A 320x200 picture of 6 bands down and 8 columns across; band b, column c
// has colour 8b + c. In an 8x3 terminal each half-cell pixel is one block.
std::vector<uint8_t> block_picture() {
    std::vector<uint8_t> picture(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            picture[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(y * 6 / 200 * 8 + x / 40);
    return picture;
}

TEST(PictureToCells, EachHalfCellTakesThePicturePixelUnderIt) {
    const TerminalLayout layout = terminal_layout(8, 3);
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0x10000u * i + 7;
    std::vector<TerminalCell> cells;
    picture_to_cells(block_picture().data(), palette, layout, cells);
    ASSERT_EQ(cells.size(), 24u);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 8; ++column) {
            const TerminalCell& cell = cells[static_cast<size_t>(row * 8 + column)];
            EXPECT_EQ(cell.upper, palette[16 * row + column]) << row << "," << column;
            EXPECT_EQ(cell.lower, palette[16 * row + 8 + column]) << row << "," << column;
        }
}

TEST(PictureToCells, ThePaletteAloneRecoloursThePicture) {
    const TerminalLayout layout = terminal_layout(8, 3);
    const std::vector<uint8_t> picture = block_picture();
    uint8_t dac[768] = {};
    dac[3 * 9] = 63;  // colour 9 (band 1, column 1: lower half of cell 0,1) red
    uint32_t palette[256];
    terminal_palette(dac, TerminalColours::direct, palette);
    std::vector<TerminalCell> red;
    picture_to_cells(picture.data(), palette, layout, red);
    EXPECT_EQ(red[1], (TerminalCell{0x000000, 0xFF0000}));

    dac[3 * 9] = 0;
    dac[3 * 9 + 2] = 63;
    terminal_palette(dac, TerminalColours::direct, palette);
    std::vector<TerminalCell> blue;
    picture_to_cells(picture.data(), palette, layout, blue);
    EXPECT_EQ(blue[1], (TerminalCell{0x000000, 0x0000FF}));
    for (size_t i = 0; i < blue.size(); ++i) {
        if (i != 1) {
            EXPECT_EQ(blue[i], (TerminalCell{0, 0})) << "cell " << i;
        }
    }
}

constexpr char half[] = "\xe2\x96\x80";

std::vector<TerminalCell> black_cells(size_t count) { return std::vector<TerminalCell>(count, TerminalCell{0, 0}); }

TEST(TerminalCanvas, RewritesOnlyChangedCellsAndMovesOnlyOverSkippedOnes) {
    TerminalCanvas canvas;
    canvas.reset(terminal_layout(8, 3), TerminalColours::direct);
    std::vector<TerminalCell> cells = black_cells(24);
    std::string out;
    canvas.draw(cells, out);
    // Colours reset, the screen cleared in black, every cell drawn black.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[48;2;0;0;0m\x1b[2J", 0), 0u) << testing::PrintToString(out);

    out.clear();
    canvas.draw(cells, out);
    EXPECT_EQ(out, "") << "an unchanged frame writes nothing";

    struct Step {
        std::vector<int> red_cells;  // cells whose upper half is red (others black)
        uint32_t red;
        std::string bytes;
    };
    const Step steps[] = {
        {{10}, 0xFF0000, std::string("\x1b[2;3H\x1b[38;2;255;0;0m") + half},
        // The cursor is already after cell 10, the colours already set.
        {{10, 11}, 0xFF0000, half},
        // A skip forward on the same row.
        {{10, 11, 14}, 0xFF0000, std::string("\x1b[2C") + half},
        // A palette change alone: the three cells again in the new colour.
        {{10, 11, 14}, 0x00FF00, std::string("\x1b[2;3H\x1b[38;2;0;255;0m") + half + half + "\x1b[2C" + half},
        // Back to black: spaces on the black background already set.
        {{}, 0x00FF00, "\x1b[2;3H  \x1b[2C "},
    };
    for (const Step& step : steps) {
        cells = black_cells(24);
        for (int at : step.red_cells) cells[static_cast<size_t>(at)].upper = step.red;
        out.clear();
        canvas.draw(cells, out);
        EXPECT_EQ(out, step.bytes) << "cells " << testing::PrintToString(step.red_cells);
    }
}

TEST(TerminalCanvas, Xterm256WritesPaletteIndices) {
    TerminalCanvas canvas;
    canvas.reset(terminal_layout(8, 3), TerminalColours::xterm256);
    std::vector<TerminalCell> cells(24, TerminalCell{16, 16});
    std::string out;
    canvas.draw(cells, out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[48;5;16m\x1b[2J", 0), 0u) << testing::PrintToString(out);
    cells[23] = {196, 46};
    out.clear();
    canvas.draw(cells, out);
    EXPECT_EQ(out, std::string("\x1b[3;8H\x1b[38;5;196;48;5;46m") + half);
}

// A terminal that understands what the canvas writes (cursor position and
// forward, erase all in the background colour, colours, and the three
// glyphs) and fails the test on anything else. Glyphs wrap as on a real
// terminal: a glyph in the last column leaves the cursor there, and the
// next glyph goes to the start of the next row.
class ModelTerminal {
public:
    ModelTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows), Cell{"?", none, none}) {}

    void play(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] == '\x1b') {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
                ASSERT_LT(end, bytes.size()) << "sequence cut short";
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else {
                const size_t length = static_cast<unsigned char>(bytes[i]) >= 0xE0 ? 3 : 1;
                glyph(bytes.substr(i, length));
                i += length;
            }
        }
    }

    // What the cell shows as upper and lower pixel colours.
    TerminalCell shown(int row, int column) const {
        const Cell& cell = cells_[static_cast<size_t>(row * columns_ + column)];
        if (cell.glyph == half) return {cell.foreground, cell.background};
        if (cell.glyph == "\xe2\x96\x88") return {cell.foreground, cell.foreground};
        if (cell.glyph == " ") return {cell.background, cell.background};
        return {none, none};
    }

private:
    static constexpr uint32_t none = 0xEEEEEEEEu;
    struct Cell {
        std::string glyph;
        uint32_t foreground, background;
    };

    static std::vector<uint32_t> numbers(const std::string& parameters) {
        std::vector<uint32_t> values;
        size_t start = 0;
        while (start <= parameters.size()) {
            const size_t end = std::min(parameters.find(';', start), parameters.size());
            values.push_back(end > start ? static_cast<uint32_t>(std::stoul(parameters.substr(start, end - start)))
                                         : 0);
            start = end + 1;
        }
        return values;
    }

    void control(const std::string& parameters, char final) {
        const std::vector<uint32_t> p = numbers(parameters);
        switch (final) {
            case 'H':
                row_ = std::max<int>(1, static_cast<int>(p[0])) - 1;
                column_ = (p.size() > 1 ? std::max<int>(1, static_cast<int>(p[1])) : 1) - 1;
                wrap_pending_ = false;
                break;
            case 'C':
                column_ = std::min(columns_ - 1, column_ + std::max<int>(1, static_cast<int>(p[0])));
                wrap_pending_ = false;
                break;
            case 'J':
                ASSERT_EQ(p[0], 2u);
                for (Cell& cell : cells_) cell = {" ", foreground_, background_};
                break;
            case 'm':
                for (size_t i = 0; i < p.size();) {
                    if (p[i] == 0) {
                        foreground_ = background_ = none;
                        ++i;
                        continue;
                    }
                    ASSERT_TRUE((p[i] == 38 || p[i] == 48) && i + 2 < p.size()) << "colours " << parameters;
                    uint32_t& target = p[i] == 38 ? foreground_ : background_;
                    if (p[i + 1] == 5) {
                        target = p[i + 2];
                        i += 3;
                    } else {
                        ASSERT_TRUE(p[i + 1] == 2 && i + 4 < p.size()) << "colours " << parameters;
                        target = p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
                        i += 5;
                    }
                }
                break;
            default: FAIL() << "sequence " << parameters << final;
        }
    }

    void glyph(const std::string& text) {
        if (wrap_pending_) {
            column_ = 0;
            ++row_;
            wrap_pending_ = false;
        }
        ASSERT_LT(row_, rows_) << "written below the screen";
        cells_[static_cast<size_t>(row_ * columns_ + column_)] = {text, foreground_, background_};
        if (column_ == columns_ - 1)
            wrap_pending_ = true;
        else
            ++column_;
    }

    int columns_, rows_;
    std::vector<Cell> cells_;
    int row_ = 0, column_ = 0;
    bool wrap_pending_ = false;
    uint32_t foreground_ = none, background_ = none;
};

// Frames with few colours in blocks, each changing a part of the previous
// one, drawn one after another and once more after a reset.
TEST(TerminalCanvas, ARunOfFramesLeavesTheTerminalShowingTheLastOne) {
    std::mt19937 random(1234);
    for (const TerminalColours colours : {TerminalColours::direct, TerminalColours::xterm256}) {
        for (const auto& [columns, rows] : {std::pair{20, 6}, std::pair{16, 20}, std::pair{7, 9}}) {
            const TerminalLayout layout = terminal_layout(columns, rows);
            ModelTerminal terminal(columns, rows);
            TerminalCanvas canvas;
            canvas.reset(layout, colours);
            // Four colours of the kind the canvas is set to write.
            const auto colour = [&] {
                const uint32_t level = random() % 4;
                return colours == TerminalColours::direct ? level * 0x404040u : 16 + 43 * level;
            };
            std::vector<TerminalCell> cells(static_cast<size_t>(layout.width * layout.height),
                                            TerminalCell{colour(), colour()});
            for (int frame = 0; frame < 60; ++frame) {
                const int changes = static_cast<int>(random() % 4) * static_cast<int>(cells.size()) / 3;
                for (int i = 0; i < changes; ++i) {
                    TerminalCell& cell = cells[random() % cells.size()];
                    cell.upper = colour();
                    cell.lower = random() % 2 ? cell.upper : colour();
                }
                if (frame == 30) {
                    canvas.reset(layout, colours);
                    terminal = ModelTerminal(columns, rows);
                }
                std::string out;
                canvas.draw(cells, out);
                terminal.play(out);
                for (int row = 0; row < layout.height; ++row)
                    for (int x = 0; x < layout.width; ++x)
                        ASSERT_EQ(terminal.shown(layout.top + row, layout.left + x),
                                  cells[static_cast<size_t>(row * layout.width + x)])
                            << columns << "x" << rows << " frame " << frame << " cell " << row << "," << x;
            }
        }
    }
}

}  // namespace
