// The picture as character cells, and the cells as escape sequences.
#include "platform/desktop/terminal_picture.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/vga.h"

namespace {

constexpr int picture_width = display_width;
constexpr int picture_height = display_height;

// UTF-8 bytes; the upper half block paints its top half in the foreground and its bottom half in
// the background, so one cell shows two pixels.
constexpr char upper_half_block[] = "\xe2\x96\x80";  // U+2580
constexpr char full_block[] = "\xe2\x96\x88";        // U+2588

// Null text neither contains nor ends with anything, so an unset TERM matches no rule.
bool contains(const char* text, std::string_view part) {
    return text != nullptr && std::string_view(text).find(part) != std::string_view::npos;
}

bool ends_with(const char* text, std::string_view end) {
    if (text == nullptr) return false;
    const std::string_view whole(text);
    return whole.size() >= end.size() && whole.substr(whole.size() - end.size()) == end;
}

// Digits go least significant first into the buffer, then out reversed; ten places fit 4294967295,
// and the do-while writes "0" for zero.
void append_number(std::string& out, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

// The xterm palette's 6 levels per component in its colour cube (16..231).
constexpr uint8_t cube_levels[6] = {0, 95, 135, 175, 215, 255};

// Rounds to the nearest of cube_levels by their midpoints (47.5, 115, 155, 195, 235): 200 gives
// (200 - 35) / 40 = 4, which is level 215.
int nearest_cube_level(int value) {
    if (value < 48) return 0;
    if (value < 115) return 1;
    return std::min(5, (value - 35) / 40);
}

int distance2(int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

}  // namespace

bool terminal_shows_colour(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// COLORTERM is checked first, so xterm-256color with COLORTERM=truecolor still gets 24-bit.
TerminalColours terminal_colours_for(const char* term, const char* colorterm) {
    if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return TerminalColours::direct;
    if (ends_with(term, "-direct")) return TerminalColours::direct;
    if (contains(term, "256color")) return TerminalColours::xterm256;
    return TerminalColours::direct;
}

// Example: 80 by 24 is wider than 8:3 (240 > 192), so the picture takes all 24 rows and 24 * 8 / 3
// = 64 columns from column 8; 64 by 48 half-cell pixels is 4:3.
TerminalLayout terminal_layout(int columns, int rows) {
    TerminalLayout layout;
    layout.columns = std::max(columns, 0);
    layout.rows = std::max(rows, 0);
    // The picture is 4:3 and a cell 1:2, so the picture is 8/3 as many
    // cells across as down.
    if (layout.columns * 3 > layout.rows * 8) {
        layout.height = layout.rows;
        layout.width = layout.rows * 8 / 3;
    } else {
        layout.width = layout.columns;
        layout.height = layout.columns * 3 / 8;
    }
    // A terminal too small for a cell either way gets an empty layout, so picture_to_cells yields
    // no cells.
    if (layout.width == 0 || layout.height == 0) layout.width = layout.height = 0;
    layout.left = (layout.columns - layout.width) / 2;
    layout.top = (layout.rows - layout.height) / 2;
    return layout;
}

// Example: 128,128,128 rounds to cube level 135 at squared distance 147, while ramp step (128 - 3)
// / 10 = 12 is grey 128 at distance 0, giving 244; a tie keeps the cube entry.
uint8_t xterm256_index(uint8_t red, uint8_t green, uint8_t blue) {
    const int r = nearest_cube_level(red), g = nearest_cube_level(green), b = nearest_cube_level(blue);
    const int cube_distance = distance2(red, green, blue, cube_levels[r], cube_levels[g], cube_levels[b]);
    // The grey ramp 232..255 runs from 8 to 238 in steps of 10.
    const int average = (red + green + blue) / 3;
    const int grey_step = std::clamp((average - 3) / 10, 0, 23);
    const int grey = 8 + 10 * grey_step;
    const int grey_distance = distance2(red, green, blue, grey, grey, grey);
    if (grey_distance < cube_distance) return static_cast<uint8_t>(232 + grey_step);
    return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

// Each DAC triple is widened to 8 bits, then packed as 0xRRGGBB (255, 128, 0 gives 0xFF8000) or
// matched to a palette index.
void terminal_palette(const uint8_t (&dac)[768], TerminalColours colours, uint32_t (&out)[256]) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t red = vga_component_to_8bit(dac[3 * i]);
        const uint8_t green = vga_component_to_8bit(dac[3 * i + 1]);
        const uint8_t blue = vga_component_to_8bit(dac[3 * i + 2]);
        out[i] = colours == TerminalColours::direct ? uint32_t{red} << 16 | uint32_t{green} << 8 | blue
                                                    : xterm256_index(red, green, blue);
    }
}

void picture_to_cells(const uint8_t* picture, const uint32_t (&palette)[256], const TerminalLayout& layout,
                      std::vector<TerminalCell>& cells) {
    cells.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
    if (cells.empty()) return;
    static std::vector<int> column_source;
    column_source.resize(static_cast<size_t>(layout.width));
    // Centre sampling: with width 64, column x reads source column (2x + 1) * 320 / 128, so column
    // 0 reads 2 and column 63 reads 317.
    for (int x = 0; x < layout.width; ++x)
        column_source[static_cast<size_t>(x)] = (2 * x + 1) * picture_width / (2 * layout.width);
    const int pixel_rows = 2 * layout.height;
    TerminalCell* cell = cells.data();
    for (int row = 0; row < layout.height; ++row) {
        // Pixel row p (2 * row above, 2 * row + 1 below) reads source row (2p + 1) *
        // picture_height / (2 * pixel_rows), by the same centre rule.
        const uint8_t* upper = picture + (2 * (2 * row) + 1) * picture_height / (2 * pixel_rows) * picture_width;
        const uint8_t* lower = picture + (2 * (2 * row + 1) + 1) * picture_height / (2 * pixel_rows) * picture_width;
        for (int x = 0; x < layout.width; ++x, ++cell) {
            const int source = column_source[static_cast<size_t>(x)];
            cell->upper = palette[upper[source]];
            cell->lower = palette[lower[source]];
        }
    }
}

// Only the state is dropped; draw does the clearing, because cleared_ is false.
void TerminalCanvas::reset(const TerminalLayout& layout, TerminalColours colours) {
    layout_ = layout;
    colours_ = colours;
    shown_.clear();
    cleared_ = false;
}

// Moving right on the same row costs ESC[nC, with n left out when 1; anything else is an absolute,
// 1-based ESC[row;columnH. From (3, 10) to (3, 14) writes ESC[4C.
void TerminalCanvas::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && column == cursor_column_) return;
    if (row == cursor_row_ && cursor_column_ >= 0 && column > cursor_column_) {
        out += "\x1b[";
        if (column - cursor_column_ > 1) append_number(out, static_cast<uint32_t>(column - cursor_column_));
        out += 'C';
    } else {
        out += "\x1b[";
        append_number(out, static_cast<uint32_t>(row + 1));
        out += ';';
        append_number(out, static_cast<uint32_t>(column + 1));
        out += 'H';
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

// One SGR sequence covers whichever side changed, such as ESC[38;5;196;48;5;16m. Passing the
// current value, even unknown, for one side leaves that side untouched.
void TerminalCanvas::set_colours(uint32_t foreground, uint32_t background, std::string& out) {
    const bool set_foreground = foreground != foreground_;
    const bool set_background = background != background_;
    if (!set_foreground && !set_background) return;
    auto append_colour = [&](const char* which, uint32_t colour) {
        out += which;
        if (colours_ == TerminalColours::xterm256) {
            out += ";5;";
            append_number(out, colour);
            return;
        }
        out += ";2;";
        append_number(out, colour >> 16);
        out += ';';
        append_number(out, colour >> 8 & 0xFF);
        out += ';';
        append_number(out, colour & 0xFF);
    };
    out += "\x1b[";
    if (set_foreground) append_colour("38", foreground);
    if (set_foreground && set_background) out += ';';
    if (set_background) append_colour("48", background);
    out += 'm';
    foreground_ = foreground;
    background_ = background;
}

void TerminalCanvas::put_cell(const TerminalCell& cell, std::string& out) {
    // A one-colour cell reuses what is set: a space on the background or a full block on the
    // foreground; otherwise only the background changes. No real colour equals unknown, so a full
    // block needs a foreground set earlier.
    if (cell.upper != cell.lower) {
        set_colours(cell.upper, cell.lower, out);
        out += upper_half_block;
    } else if (cell.upper == background_) {
        out += ' ';
    } else if (cell.upper == foreground_) {
        out += full_block;
    } else {
        set_colours(foreground_, cell.upper, out);
        out += ' ';
    }
    // Past the last column the terminal waits to wrap: the position is no
    // longer plain to count on.
    if (++cursor_column_ >= layout_.columns) cursor_row_ = cursor_column_ = -1;
}

// Only cells differing from shown_ are written, in row order, so adjacent changes need no cursor
// move between them.
void TerminalCanvas::draw(const std::vector<TerminalCell>& cells, std::string& out) {
    if (!cleared_) {
        // Colours back to the terminal's defaults, then the whole screen in
        // black where the terminal erases in the background colour.
        out += "\x1b[0m";
        foreground_ = background_ = unknown;
        // Index 16 is black in the xterm cube; the foreground stays unknown, so only the
        // background is set.
        set_colours(unknown, colours_ == TerminalColours::direct ? 0x000000u : 16u, out);
        out += "\x1b[2J";
        cursor_row_ = cursor_column_ = -1;
        // Nothing of the picture counts as shown: every cell is drawn.
        shown_.assign(cells.size(), TerminalCell{unknown, unknown});
        cleared_ = true;
    }
    // Cells of another size than shown_ are ignored until reset brings the new layout.
    if (cells.size() != shown_.size()) return;
    for (int row = 0; row < layout_.height; ++row) {
        const size_t row_start = static_cast<size_t>(row) * static_cast<size_t>(layout_.width);
        for (int x = 0; x < layout_.width; ++x) {
            const size_t at = row_start + static_cast<size_t>(x);
            if (cells[at] == shown_[at]) continue;
            move_to(layout_.top + row, layout_.left + x, out);
            put_cell(cells[at], out);
            shown_[at] = cells[at];
        }
    }
}
