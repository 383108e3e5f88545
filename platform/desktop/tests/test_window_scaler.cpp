// The window's 4:3 letterbox and its scaling.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/window_scaler.h"

namespace {

TEST(Letterbox, LargestCentredFourByThreeRectangle) {
    struct Case {
        int width, height;
        Letterbox box;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},                                          // the default window: filled
        {960, 720, {0, 0, 960, 720}},     {1920, 1080, {240, 0, 1440, 1080}},  // wide screen: bars left and right
        {800, 800, {0, 100, 800, 600}},                                        // tall window: bars above and below
        {1280, 1024, {0, 32, 1280, 960}},
    };
    for (const Case& c : cases) {
        const Letterbox box = letterbox_4x3(c.width, c.height);
        EXPECT_EQ(box.x, c.box.x) << c.width << "x" << c.height;
        EXPECT_EQ(box.y, c.box.y) << c.width << "x" << c.height;
        EXPECT_EQ(box.width, c.box.width) << c.width << "x" << c.height;
        EXPECT_EQ(box.height, c.box.height) << c.width << "x" << c.height;
    }
}

// A picture whose every pixel has its own colour number (x + 320 y), in a
// window with a one-pixel-wide frame the scaler must not touch.
struct Scaled {
    std::vector<uint32_t> image;
    int pitch;
    Scaled(const Letterbox& box, int window_width, int window_height) : pitch(window_width) {
        image.assign(size_t(window_width) * window_height, 0xDEADBEEF);
        // Colour indices are bytes: give each column its own colour and
        // check rows through a second picture.
        std::vector<uint8_t> columns(64000), rows(64000);
        uint32_t identity[256];
        for (int i = 0; i < 256; ++i) identity[i] = uint32_t(i);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                columns[size_t(y) * 320 + size_t(x)] = uint8_t(x % 256);
                rows[size_t(y) * 320 + size_t(x)] = uint8_t(y);
            }
        column_image = image;
        scale_picture(columns.data(), identity, column_image.data(), pitch, box);
        scale_picture(rows.data(), identity, image.data(), pitch, box);
    }
    std::vector<uint32_t> column_image;
};

TEST(ScalePicture, NearestPixelsInThe4x3ShapeInsideTheBoxOnly) {
    // Each picture column covers exactly `column_width` window columns and
    // every five picture rows `five_rows_height` window rows, each row one
    // of two neighbouring heights, in order.
    struct Case {
        int width, height, column_width, five_rows_height;
    };
    const Case cases[] = {
        {640, 480, 2, 12},  // the default window: 2 across, 2.4 down
        {960, 720, 3, 18},  // 3 across, 3.6 down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const int pitch = c.width + 2;
        const Scaled scaled({1, 1, c.width, c.height}, pitch, c.height + 2);
        const auto at = [&](const std::vector<uint32_t>& image, int x, int y) {
            return image[size_t(y) * size_t(pitch) + size_t(x)];
        };
        std::map<uint32_t, int> row_heights, column_widths;
        for (int y = 0; y < c.height; ++y) ++row_heights[at(scaled.image, 1, y + 1)];
        for (int x = 0; x < c.width; ++x)
            ++column_widths[at(scaled.column_image, x + 1, 1) + (x >= c.width * 256 / 320 ? 256 : 0)];
        ASSERT_EQ(row_heights.size(), 200u);
        ASSERT_EQ(column_widths.size(), 320u);
        for (const auto& [column, width] : column_widths) EXPECT_EQ(width, c.column_width) << "column " << column;
        const int short_row = c.five_rows_height / 5;
        for (int first = 0; first < 200; first += 5) {
            int five_rows = 0;
            for (int row = first; row < first + 5; ++row) {
                EXPECT_GE(row_heights[uint32_t(row)], short_row);
                EXPECT_LE(row_heights[uint32_t(row)], short_row + 1);
                five_rows += row_heights[uint32_t(row)];
            }
            EXPECT_EQ(five_rows, c.five_rows_height) << "rows " << first << " to " << first + 4;
        }
        // Rows run top to bottom and columns left to right.
        EXPECT_EQ(at(scaled.image, 1, 1), 0u);
        EXPECT_EQ(at(scaled.image, 1, c.height), 199u);
        EXPECT_EQ(at(scaled.column_image, 1, 1), 0u);
        EXPECT_EQ(at(scaled.column_image, c.width, 1), 319u % 256);
        // The frame around the box is untouched.
        for (const auto* image : {&scaled.image, &scaled.column_image}) {
            for (int x = 0; x < pitch; ++x) {
                EXPECT_EQ(at(*image, x, 0), 0xDEADBEEFu);
                EXPECT_EQ(at(*image, x, c.height + 1), 0xDEADBEEFu);
            }
            for (int y = 0; y < c.height + 2; ++y) {
                EXPECT_EQ(at(*image, 0, y), 0xDEADBEEFu);
                EXPECT_EQ(at(*image, pitch - 1, y), 0xDEADBEEFu);
            }
        }
    }
}

// Redrawing some picture rows touches exactly the window rows that show
// them: every window row shows the new picture there and the old one
// elsewhere.
TEST(ScalePicture, RedrawsOnlyTheWindowRowsOfTheGivenPictureRows) {
    struct Case {
        int width, height, first_row, end_row;
    };
    const Case cases[] = {
        {640, 480, 0, 200}, {640, 480, 97, 103}, {640, 480, 0, 1},     {640, 480, 199, 200},
        {960, 720, 13, 14}, {960, 720, 50, 150}, {800, 600, 120, 120},
    };
    std::vector<uint8_t> old_picture(64000), new_picture(64000);
    for (size_t i = 0; i < 64000; ++i) {
        old_picture[i] = uint8_t(i / 320);
        new_picture[i] = uint8_t(200 + i / 320 % 50);
    }
    uint32_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint32_t(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " rows " + std::to_string(c.first_row) +
                     " to " + std::to_string(c.end_row));
        const Letterbox box{0, 2, c.width, c.height};
        std::vector<uint32_t> image(size_t(c.width) * size_t(c.height + 4), 0xDEADBEEF);
        scale_picture(old_picture.data(), identity, image.data(), c.width, box);
        scale_picture(new_picture.data(), identity, image.data(), c.width, box, c.first_row, c.end_row);
        const RowSpan rows = window_rows_showing(box, c.first_row, c.end_row);
        int new_rows = 0;
        for (int y = 2; y < c.height + 2; ++y) {
            const int row = (y - 2) * 200 / c.height;
            const bool redrawn = row >= c.first_row && row < c.end_row;
            EXPECT_EQ(redrawn, y >= rows.first && y < rows.end) << "window row " << y;
            const uint32_t expected = redrawn ? uint32_t(200 + row % 50) : uint32_t(row);
            for (int x : {0, c.width / 2, c.width - 1})
                EXPECT_EQ(image[size_t(y) * size_t(c.width) + size_t(x)], expected) << "at " << x << ", " << y;
            new_rows += redrawn;
        }
        EXPECT_EQ(new_rows, rows.end - rows.first);
        for (int x = 0; x < c.width; ++x) {
            EXPECT_EQ(image[size_t(x)], 0xDEADBEEFu);
            EXPECT_EQ(image[size_t(c.height + 3) * size_t(c.width) + size_t(x)], 0xDEADBEEFu);
        }
    }
}

}  // namespace
