#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/desktop/window_scaler.h"

namespace {

TEST(Letterbox, LargestCentredFourByThreeRectangle) {
    struct Case {
        int width, height;
        Letterbox box;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},       // the default window: filled
        {1920, 1080, {240, 0, 1440, 1080}}, // wide screen: bars left and right
        {800, 800, {0, 100, 800, 600}},     // tall window: bars above and below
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
    const Letterbox box{1, 1, 960, 720};
    const Scaled scaled(box, 962, 722);
    // Each picture column covers exactly 3 window columns, each picture row
    // 3 or 4 window rows (18 for every 5), in order.
    std::map<uint32_t, int> row_heights, column_widths;
    for (int y = 0; y < 720; ++y) ++row_heights[scaled.image[size_t(y + 1) * 962 + 1]];
    for (int x = 0; x < 960; ++x) ++column_widths[scaled.column_image[962 + size_t(x) + 1] + (x >= 768 ? 256 : 0)];
    ASSERT_EQ(row_heights.size(), 200u);
    ASSERT_EQ(column_widths.size(), 320u);
    for (const auto& [column, width] : column_widths) EXPECT_EQ(width, 3) << "column " << column;
    for (int first = 0; first < 200; first += 5) {
        int five_rows = 0;
        for (int row = first; row < first + 5; ++row) {
            EXPECT_GE(row_heights[uint32_t(row)], 3);
            EXPECT_LE(row_heights[uint32_t(row)], 4);
            five_rows += row_heights[uint32_t(row)];
        }
        EXPECT_EQ(five_rows, 18) << "rows " << first << " to " << first + 4;
    }
    // Rows run top to bottom: the window's top row is picture row 0, its
    // bottom row picture row 199.
    EXPECT_EQ(scaled.image[962 + 1], 0u);
    EXPECT_EQ(scaled.image[size_t(720) * 962 + 1], 199u);
    // The frame around the box is untouched.
    for (int x = 0; x < 962; ++x) {
        EXPECT_EQ(scaled.image[size_t(x)], 0xDEADBEEFu);
        EXPECT_EQ(scaled.image[size_t(721) * 962 + size_t(x)], 0xDEADBEEFu);
    }
    for (int y = 0; y < 722; ++y) {
        EXPECT_EQ(scaled.image[size_t(y) * 962], 0xDEADBEEFu);
        EXPECT_EQ(scaled.image[size_t(y) * 962 + 961], 0xDEADBEEFu);
    }
}

}  // namespace
