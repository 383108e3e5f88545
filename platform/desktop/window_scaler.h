// Drawing the 320x200 indexed picture into a window of any size the way a
// 4:3 monitor shows it: the largest 4:3 rectangle that fits, centred, each
// window pixel taking the colour of the picture pixel under it (nearest).
#pragma once

#include <cstdint>

struct Letterbox {
    int x, y, width, height;
};

// The largest 4:3 rectangle centred in a window of this size.
Letterbox letterbox_4x3(int window_width, int window_height);

// Fills the rectangle `box` of a 32-bit image (`pitch_pixels` per row) with
// the 320x200 `picture`, whose colour indices map through `colours`; only
// the image rows that show picture rows `first_row` to `end_row` - 1 when
// given. Pixels outside the rectangle are left alone.
void scale_picture(const uint8_t* picture, const uint32_t (&colours)[256], uint32_t* pixels, int pitch_pixels,
                   const Letterbox& box, int first_row = 0, int end_row = 200);

// The image rows [first, end) of `box` that show picture rows
// [first_row, end_row).
struct RowSpan {
    int first, end;
};
RowSpan window_rows_showing(const Letterbox& box, int first_row, int end_row);
