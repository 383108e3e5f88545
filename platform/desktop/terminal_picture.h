// The emulated 320x200 display as coloured character cells: the picture
// fitted into the terminal in its 4:3 shape, two pixels to a cell (the upper
// half block U+2580 in the upper pixel's colour over a background in the
// lower pixel's colour), and the escape sequences that change what a
// terminal shows into a new set of cells, cell by changed cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How colours are written: 24-bit (ESC[38;2;r;g;bm) or the nearest entry of
// the xterm 256-colour palette (ESC[38;5;nm).
enum class TerminalColours { direct, xterm256 };

// Whether a terminal of this TERM can show the picture at all.
bool terminal_shows_colour(const char* term);
// 24-bit colour when COLORTERM says so (truecolor, 24bit) or TERM names a
// direct-colour terminal; the 256-colour palette when TERM names that and
// COLORTERM says nothing; otherwise 24-bit, which most terminals take.
TerminalColours terminal_colours_for(const char* term, const char* colorterm);

// Where the picture sits in a terminal of `columns` by `rows` cells: the
// largest 4:3 area, centred, `width` by `height` cells from (`left`, `top`).
// A cell is taken as twice as tall as wide, so a cell holds two square
// half-cell pixels.
struct TerminalLayout {
    int columns = 0, rows = 0;
    int left = 0, top = 0;
    int width = 0, height = 0;

    bool operator==(const TerminalLayout&) const = default;
};
TerminalLayout terminal_layout(int columns, int rows);

// Colour of one cell's two pixels, each as the terminal is told it: 0xRRGGBB
// for direct colour, a palette index for xterm256.
struct TerminalCell {
    uint32_t upper = 0, lower = 0;

    bool operator==(const TerminalCell&) const = default;
};

// The terminal colour of each of the 256 DAC entries (6-bit components).
void terminal_palette(const uint8_t (&dac)[768], TerminalColours colours, uint32_t (&out)[256]);
// The nearest xterm 256-colour palette entry (16 to 255) to an RGB colour.
uint8_t xterm256_index(uint8_t red, uint8_t green, uint8_t blue);

// The 320x200 `picture` (colour indices through `palette`) as the layout's
// cells, row by row: each half-cell pixel takes the picture pixel under its
// centre.
void picture_to_cells(const uint8_t* picture, const uint32_t (&palette)[256], const TerminalLayout& layout,
                      std::vector<TerminalCell>& cells);

// What the terminal shows, and the bytes that change it. Remembers the cells
// drawn, the cursor position and the colours last set, so that a frame
// rewrites only the cells that changed, moves the cursor only over cells it
// skips, and sets a colour only when it is not already set.
class TerminalCanvas {
public:
    // Forgets what is shown: the next frame clears the screen to black and
    // draws every cell.
    void reset(const TerminalLayout& layout, TerminalColours colours);
    const TerminalLayout& layout() const { return layout_; }
    // Appends to `out` the bytes that turn what is shown into `cells` (the
    // layout's cells, row by row); nothing when they are already shown.
    void draw(const std::vector<TerminalCell>& cells, std::string& out);

private:
    static constexpr uint32_t unknown = 0xFFFFFFFFu;

    void move_to(int row, int column, std::string& out);
    void set_colours(uint32_t foreground, uint32_t background, std::string& out);
    void put_cell(const TerminalCell& cell, std::string& out);

    TerminalLayout layout_;
    TerminalColours colours_ = TerminalColours::direct;
    std::vector<TerminalCell> shown_;
    bool cleared_ = false;
    int cursor_row_ = -1, cursor_column_ = -1;  // -1: not known
    uint32_t foreground_ = unknown, background_ = unknown;
};
