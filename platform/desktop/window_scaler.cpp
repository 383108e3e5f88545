// Scaling the indexed picture into the window's 4:3 rectangle.
#include "platform/desktop/window_scaler.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/machine.h"

namespace {
constexpr int picture_width = display_width;
constexpr int picture_height = display_height;
}  // namespace

Letterbox letterbox_4x3(int window_width, int window_height) {
    if (window_width * 3 > window_height * 4) {
        const int width = window_height * 4 / 3;
        return {(window_width - width) / 2, 0, width, window_height};
    }
    const int height = window_width * 3 / 4;
    return {0, (window_height - height) / 2, window_width, height};
}

RowSpan window_rows_showing(const Letterbox& box, int first_row, int end_row) {
    // Box row y shows picture row y * 200 / height: the first y at or past
    // a picture row is that row times height / 200, rounded up.
    const auto first_showing = [&](int row) { return (row * box.height + picture_height - 1) / picture_height; };
    return {box.y + first_showing(first_row), box.y + first_showing(end_row)};
}

void scale_picture(const uint8_t* picture, const uint32_t (&colours)[256], uint32_t* pixels, int pitch_pixels,
                   const Letterbox& box, int first_row, int end_row) {
    if (box.width <= 0 || box.height <= 0) return;
    const RowSpan rows = window_rows_showing(box, first_row, end_row);
    static std::vector<int> column_source;
    column_source.resize(static_cast<size_t>(box.width));
    for (int x = 0; x < box.width; ++x) column_source[static_cast<size_t>(x)] = x * picture_width / box.width;

    int previous_row = -1;
    uint32_t* previous = nullptr;
    for (int y = rows.first - box.y; y < rows.end - box.y; ++y) {
        uint32_t* to = pixels + static_cast<std::ptrdiff_t>(box.y + y) * pitch_pixels + box.x;
        const int row = y * picture_height / box.height;
        if (row == previous_row) {
            // A picture row spans several window rows: copy the one drawn.
            std::memcpy(to, previous, static_cast<size_t>(box.width) * sizeof(uint32_t));
        } else {
            // Each picture pixel's colour looked up once, then spread.
            uint32_t row_colours[picture_width];
            const uint8_t* from = picture + row * picture_width;
            for (int x = 0; x < picture_width; ++x) row_colours[x] = colours[from[x]];
            if (box.width == 2 * picture_width) {
                for (int x = 0; x < picture_width; ++x) to[2 * x] = to[2 * x + 1] = row_colours[x];
            } else {
                for (int x = 0; x < box.width; ++x) to[x] = row_colours[column_source[static_cast<size_t>(x)]];
            }
        }
        previous_row = row;
        previous = to;
    }
}
