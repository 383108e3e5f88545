// The lookup tables: their edge values and the shape of the tunnel tables.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/tables.h"

namespace {

// Both tunnel tables are row-major, 320 bytes a row: the centre, row 100 and column 160, is index
// 32160.
int depth_at(int row, int column) { return tunnel_depth[row * 320 + column]; }
int angle_at(int row, int column) { return tunnel_angle[row * 320 + column]; }

TEST(Tables, EdgeValues) {
    // Reading the tables before they are built would give the edge values of unbuilt arrays, so
    // both builders run first.
    build_tables();
    build_tunnel_tables();
    // Each case carries its name, so a failing value reports which entry it was.
    struct Case {
        std::string what;
        int actual;
        int expected;
    };
    // The sine and cosine tables are indexed in degrees with 256 as one; wave_table runs a
    // 256-entry cycle with peak 64 at a quarter; row_offset[y] is y * 320, so row 199 gives 63680.
    const Case cases[] = {
        {"cos_fixed[0]", cos_fixed[0], 256},
        {"cos_fixed[90]", cos_fixed[90], 0},
        {"cos_fixed[180]", cos_fixed[180], -256},
        {"cos_fixed[360]", cos_fixed[360], 256},
        {"sin_fixed[0]", sin_fixed[0], 0},
        {"sin_fixed[90]", sin_fixed[90], 256},
        {"sin_fixed[180]", sin_fixed[180], 0},
        {"sin_fixed[270]", sin_fixed[270], -256},
        // Truncation and the short value of pi tip these one way or other.
        {"cos_fixed[60]", cos_fixed[60], 128},
        {"cos_fixed[120]", cos_fixed[120], -127},
        {"sin_fixed[30]", sin_fixed[30], 127},
        {"sin_fixed[150]", sin_fixed[150], 128},
        {"sin_fixed[210]", sin_fixed[210], -127},
        {"cos_fixed[240]", cos_fixed[240], -128},
        {"cos_fixed[300]", cos_fixed[300], 127},
        {"wave_table[0]", wave_table[0], 0},
        {"wave_table[1]", wave_table[1], 1},
        {"wave_table[2]", wave_table[2], 3},
        {"wave_table[32]", wave_table[32], 45},
        {"wave_table[64]", wave_table[64], 64},
        {"wave_table[128]", wave_table[128], 0},
        {"wave_table[129]", wave_table[129], -1},
        {"wave_table[192]", wave_table[192], -64},
        {"wave_table[255]", wave_table[255], -1},
        {"row_offset[0]", row_offset[0], 0},
        {"row_offset[1]", row_offset[1], 320},
        {"row_offset[199]", row_offset[199], 63680},
        {"depth centre", depth_at(100, 160), 0},
        {"depth row 100 col 161 (e 3750 folds to 83)", depth_at(100, 161), 173},
        {"depth row 101 col 160", depth_at(101, 160), 164},
        {"depth row 100 col 175 (e 250)", depth_at(100, 175), 6},
        {"depth row 100 col 180 (e 187)", depth_at(100, 180), 69},
        {"depth row 100 col 319", depth_at(100, 319), 233},
        {"depth row 199 col 160", depth_at(199, 160), 226},
        {"depth top left", depth_at(0, 0), 238},
        {"depth top right", depth_at(0, 319), 238},
        {"depth bottom left", depth_at(199, 0), 238},
        {"depth bottom right", depth_at(199, 319), 238},
        {"angle centre", angle_at(100, 160), 0},
        {"angle right of centre", angle_at(100, 161), 64},
        {"angle row 100 col 0", angle_at(100, 0), 192},
        {"angle above centre", angle_at(99, 160), 128},
        {"angle below centre", angle_at(101, 160), 0},
        {"angle top left", angle_at(0, 0), 170},
        {"angle top right", angle_at(0, 319), 86},
        {"angle bottom left", angle_at(199, 0), 215},
        {"angle bottom right", angle_at(199, 319), 41},
    };
    // EXPECT, not ASSERT, so every wrong entry is reported in one run.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(Tables, TunnelAngleTakesEveryByteAnd128OnlyStraightAbove) {
    build_tunnel_tables();
    // The braces zero all 256 counters before the scan.
    std::array<int, 256> seen{};
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            const int angle = angle_at(row, column);
            // angle is a stored byte, so it always indexes inside the 256 counters.
            ++seen[angle];
            if (angle == 128) {
                EXPECT_EQ(column, 160) << "row " << row;
                EXPECT_LT(row, 100);
            }
        }
    }
    for (int value = 0; value < 256; ++value) EXPECT_GT(seen[value], 0) << "angle " << value;
    // 100 is one hit for each of rows 0 to 99 in column 160.
    EXPECT_EQ(seen[128], 100);
    // Either side of the line straight up the values are 127 and 129.
    EXPECT_EQ(angle_at(0, 161), 127);
    EXPECT_EQ(angle_at(0, 159), 129);
}

TEST(Tables, DepthGrowsOutwardAlongTheRowThroughTheCentre) {
    build_tunnel_tables();
    // From the edge of the folded ellipse out to the frame's edge the stored
    // byte rises with the distance from the centre.
    for (int column = 176; column < 320; ++column)
        EXPECT_GE(depth_at(100, column), depth_at(100, column - 1)) << "column " << column;
}

}  // namespace
