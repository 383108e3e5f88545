// Runs make-pictures and checks the files as the show will read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crater.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every .pcx the program writes; the two .dat files are raw and are checked apart from these.
const std::vector<std::string> picture_names = {"rotozoom.pcx", "fullscrn.pcx", "pendlog.pcx", "mylso.pcx",
                                                "quob.pcx",     "backvx2.pcx",  "vexabig.pcx", "presid.pcx",
                                                "vexapal.pcx",  "pal2.pcx",     "symbol.pcx"};

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empties the directory first so that only this run's files are collected, then runs make-pictures
// into it and maps each file name to its bytes; a non-zero exit is recorded as a failure, but the
// files are still read.
std::map<std::string, Bytes> generate(const fs::path& directory) {
    fs::remove_all(directory);
    // Both the program path and the directory are quoted, so either may contain spaces.
    const std::string command = std::string("\"") + MAKE_PICTURES_PROGRAM + "\" \"" + directory.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

struct Rgb {
    int r, g, b;
};

// A decoded picture, or the first way in which the file breaks the format.
struct Decoded {
    std::string fault;
    Bytes pixels;
    std::array<Rgb, 256> palette{};

    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * 320 + x)]; }
};

// Little-endian 16-bit field, as put_u16 in the writer stores it.
int u16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// Checks the header fields that encode_pcx writes, then decodes the run-length data row by row,
// returning at the first departure with `fault` naming it.
Decoded decode_pcx(const Bytes& file) {
    Decoded d;
    // The smallest possible file: the 128-byte header, the 0x0C marker and 768 palette bytes, with
    // no pixel data at all.
    if (file.size() < 128 + 769) {
        d.fault = "file too short";
        return d;
    }
    if (file[0] != 10 || file[1] != 5 || file[2] != 1 || file[3] != 8) {
        d.fault = "manufacturer, version, encoding or depth";
        return d;
    }
    if (u16(file, 4) != 0 || u16(file, 6) != 0 || u16(file, 8) != 319 || u16(file, 10) != 199) {
        d.fault = "picture window";
        return d;
    }
    if (file[65] != 1 || u16(file, 66) != 320 || u16(file, 68) != 1) {
        d.fault = "planes, bytes per line or palette info";
        return d;
    }
    std::size_t pos = 128;
    // The palette is taken to be the last 768 bytes, so any extra or missing pixel bytes show up
    // as a misplaced 0x0C below.
    const std::size_t palette_at = file.size() - 768;
    for (int y = 0; y < 200; ++y) {
        int x = 0;
        while (x < 320) {
            if (pos >= palette_at) {
                d.fault = "pixel data runs into the palette";
                return d;
            }
            const int code = file[pos++];
            int count = 1;
            int colour = code;
            // A byte of 192 or more is a run code whose low six bits are the count, followed by
            // the colour: 0xC5 0x07 gives five pixels of colour 7.
            if (code >= 192) {
                count = code - 192;
                colour = file[pos++];
            }
            // A run code of exactly 192 would mean zero pixels, and no run may carry over into the
            // next row, since the writer ends every run at the row's end.
            if (count == 0 || x + count > 320) {
                d.fault = "empty run or run across a scanline in row " + std::to_string(y);
                return d;
            }
            d.pixels.insert(d.pixels.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(colour));
            x += count;
        }
    }
    // After 200 rows the reader must sit on the byte just before the palette, and that byte must
    // be the 0x0C marker.
    if (pos != palette_at - 1 || file[pos] != 0x0C) {
        d.fault = "pixel data does not end right before 0x0C and the palette";
        return d;
    }
    for (int i = 0; i < 256; ++i) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int byte = file[palette_at + static_cast<std::size_t>(i * 3 + k)];
            c[k] = byte >> 2;
            // Each byte must be a 6-bit value widened as the writer does: 63 gives 252 | 3 = 255,
            // so a byte of 254 decodes to 63 and fails here.
            if (((c[k] << 2) | (c[k] >> 4)) != byte) {
                d.fault = "palette byte does not widen a 6-bit value: entry " + std::to_string(i);
                return d;
            }
        }
        d.palette[static_cast<std::size_t>(i)] = {c[0], c[1], c[2]};
    }
    return d;
}

// Weighted brightness of a 6-bit colour in integer steps, 0..63: white (63, 63, 63) gives 6300 /
// 100 = 63.
int brightness(Rgb c) { return (c.r * 30 + c.g * 59 + c.b * 11) / 100; }

// Squared distance in 6-bit units, so the tunnel test's 24 * 24 means at least 24 steps apart.
int colour_distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Mean difference between horizontal and vertical neighbours inside a square
// texture, and across its wrap-around seams, by a given difference measure.
struct SeamReport {
    double interior_mean = 0, seam_mean = 0;
    int interior_max = 0, seam_max = 0;
};

// Pairs each texel with its right neighbour along row a and its lower neighbour down column a,
// wrapping at the edge; pairs where b is size - 1 join the last texel to the first and count as
// seams. A size of 128 gives 256 seam pairs and 32512 interior ones; size must be at least 2 so
// that both means have a count.
SeamReport compare_seams(int size, const std::function<int(int, int)>& value,
                         const std::function<int(int, int)>& diff) {
    double interior_sum = 0, seam_sum = 0;
    int interior_count = 0, seam_count = 0;
    SeamReport report;
    for (int a = 0; a < size; ++a) {
        for (int b = 0; b < size; ++b) {
            const int right = diff(value(b, a), value((b + 1) % size, a));
            const int down = diff(value(a, b), value(a, (b + 1) % size));
            for (int d : {right, down}) {
                if (b == size - 1) {
                    seam_sum += d;
                    ++seam_count;
                    report.seam_max = std::max(report.seam_max, d);
                } else {
                    interior_sum += d;
                    ++interior_count;
                    report.interior_max = std::max(report.interior_max, d);
                }
            }
        }
    }
    report.interior_mean = interior_sum / interior_count;
    report.seam_mean = seam_sum / seam_count;
    return report;
}

// Distance around a 256-entry loop: 250 and 3 differ by 247 in a straight line but by 9 across the
// wrap.
int circular_difference(int a, int b) {
    const int d = std::abs(a - b);
    return std::min(d, 256 - d);
}

class Pictures : public ::testing::Test {
protected:
    // Generates the files once for the whole suite, and every test reads the same shared files_.
    static void SetUpTestSuite() { files_ = generate(fs::path(MAKE_PICTURES_SCRATCH) / "first"); }

    // operator[] makes a missing name yield an empty file, which decode_pcx then reports as too
    // short, so the lookup never throws.
    static const Bytes& file(const std::string& name) { return files_[name]; }

    static Decoded picture(const std::string& name) {
        Decoded d = decode_pcx(file(name));
        EXPECT_EQ(d.fault, "") << name;
        return d;
    }

    static std::map<std::string, Bytes> files_;
};

std::map<std::string, Bytes> Pictures::files_;

TEST_F(Pictures, WritesExactlyTheShowsFiles) {
    std::set<std::string> expected(picture_names.begin(), picture_names.end());
    expected.insert({"bplasma.dat", "plasma.dat"});
    std::set<std::string> written;
    for (const auto& [name, bytes] : files_) {
        written.insert(name);
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(file("bplasma.dat").size(), 128u * 128u);
    EXPECT_EQ(file("plasma.dat").size(), 256u * 256u);
}

TEST_F(Pictures, EveryPictureIsA320x200PcxWithItsPaletteRightAfterThePixels) {
    for (const std::string& name : picture_names) {
        SCOPED_TRACE(name);
        const Decoded d = decode_pcx(file(name));
        EXPECT_EQ(d.fault, "");
    }
}

// A second run into its own directory must produce the same names with identical bytes, so the
// output depends on nothing outside the program.
TEST_F(Pictures, GeneratingAgainGivesTheSameBytes) {
    const auto second = generate(fs::path(MAKE_PICTURES_SCRATCH) / "second");
    ASSERT_EQ(second.size(), files_.size());
    for (const auto& [name, bytes] : files_) {
        EXPECT_TRUE(second.count(name) == 1 && second.at(name) == bytes) << name;
    }
}

TEST_F(Pictures, TexturesTileWithoutVisibleSeams) {
    const Bytes& small = file("bplasma.dat");
    const Bytes& large = file("plasma.dat");
    const Decoded tile = picture("rotozoom.pcx");
    // Plasma values are read through looping palettes, so they compare around
    // the loop; the rotozoomer's tile by coverage and colour.
    auto tile_difference = [](int a, int b) {
        // A hole pixel beside a plate pixel counts as the largest difference, so a hole that fails
        // to meet itself across the wrap weighs heavily on the seam figures.
        if ((a == 0) != (b == 0)) {
            return 255;
        }
        return std::abs(a - b);
    };
    struct Case {
        const char* name;
        int size;
        std::function<int(int, int)> value;
        std::function<int(int, int)> diff;
    };
    const Case cases[] = {
        {"bplasma.dat", 128, [&](int x, int y) { return small[static_cast<std::size_t>(y * 128 + x)]; },
         circular_difference},
        {"plasma.dat", 256, [&](int x, int y) { return large[static_cast<std::size_t>(y * 256 + x)]; },
         circular_difference},
        {"rotozoom.pcx", 128, [&](int x, int y) { return tile.at(x, y); }, tile_difference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeamReport r = compare_seams(c.size, c.value, c.diff);
        EXPECT_GT(r.interior_mean, 0.0);
        // Seams may be up to twice as rough on average as the interior, but never sharper than its
        // sharpest step; the non-zero interior mean keeps a flat texture from passing trivially.
        EXPECT_LE(r.seam_mean, 2.0 * r.interior_mean);
        EXPECT_LE(r.seam_max, r.interior_max);
    }
}

TEST_F(Pictures, RotozoomTileKeepsOutOfThePlasmaColoursWhosePaletteLoops) {
    const Decoded d = picture("rotozoom.pcx");
    int overlay = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int p = d.at(x, y);
            // Only the top-left 128x128 square is checked, as that is the part the rotozoomer
            // repeats.
            EXPECT_TRUE(p < 64 || p > 191) << x << "," << y << " is " << p;
            overlay += p != 0 ? 1 : 0;
        }
    }
    // Both the drawing and the plasma through it must be well in view.
    EXPECT_GT(overlay, 128 * 128 / 4);
    EXPECT_LT(overlay, 128 * 128 * 3 / 4);

    // The plasma entries must form a smooth closed loop, with 191 stepping back to 64 within 5 per
    // component, yet reach at least 30 brightness steps away from entry 64 so that the plasma
    // shows.
    int spread = 0;
    for (int i = 64; i <= 191; ++i) {
        const Rgb a = d.palette[static_cast<std::size_t>(i)];
        const Rgb b = d.palette[static_cast<std::size_t>(i == 191 ? 64 : i + 1)];
        EXPECT_LE(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}), 5) << "entry " << i;
        spread = std::max(spread, std::abs(brightness(a) - brightness(d.palette[64])));
    }
    EXPECT_GE(spread, 30);

    // The small plasma must use most of its 256 byte values, so most of the looping palette's
    // colours appear.
    std::set<int> plasma_values(file("bplasma.dat").begin(), file("bplasma.dat").end());
    EXPECT_GE(plasma_values.size(), 200u);
}

TEST_F(Pictures, TunnelMaskColourStandsApartFromTheWallColours) {
    const Bytes& wall = file("plasma.dat");
    std::set<int> used(wall.begin(), wall.end());
    EXPECT_EQ(used.count(64), 0u);
    for (const char* name : {"vexapal.pcx", "pal2.pcx"}) {
        SCOPED_TRACE(name);
        const Decoded d = picture(name);
        const Rgb mask = d.palette[64];
        for (int entry : used) {
            // Each entry the wall uses must lie at least 24 steps from the mask colour in both
            // palettes.
            EXPECT_GE(colour_distance(mask, d.palette[static_cast<std::size_t>(entry)]), 24 * 24) << "entry " << entry;
        }
        // The wall's colours run smoothly around the loop of all other entries.
        for (int i = 0; i < 256; ++i) {
            // Pairs with 64 on either side are skipped; the loop of the other entries, including
            // 255 back to 0, is still checked.
            if (i == 64 || (i + 1) % 256 == 64) {
                continue;
            }
            const Rgb a = d.palette[static_cast<std::size_t>(i)];
            const Rgb b = d.palette[static_cast<std::size_t>((i + 1) % 256)];
            EXPECT_LE(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}), 5) << "entry " << i;
        }
    }
}

TEST_F(Pictures, CreditsStayInTheShownBandAndAreOutlinedInDarkColours) {
    // Credits are judged through the title's palette, because they are shown through it.
    const Decoded title = picture("fullscrn.pcx");
    std::vector<Bytes> seen;
    for (const char* name : {"pendlog.pcx", "mylso.pcx", "quob.pcx"}) {
        SCOPED_TRACE(name);
        const Decoded d = picture(name);
        int inked = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int p = d.at(x, y);
                if (p == 0) {
                    continue;
                }
                EXPECT_TRUE(y >= 20 && y < 180) << "ink at " << x << "," << y;
                ++inked;
                // Where the credit meets the transparent colour, it is dark
                // in the title's palette, so the letters read over the title.
                const bool edge = (x > 0 && d.at(x - 1, y) == 0) || (x < 319 && d.at(x + 1, y) == 0) ||
                                  (y > 0 && d.at(x, y - 1) == 0) || (y < 199 && d.at(x, y + 1) == 0);
                // An inked pixel touching colour 0 in any of its four neighbours is an edge, and
                // it must show at brightness 8 or less out of 63.
                if (edge) {
                    EXPECT_LE(brightness(title.palette[static_cast<std::size_t>(p)]), 8) << x << "," << y;
                }
            }
        }
        // At least 2560 inked pixels, a twentieth of the band, so a credit cannot be nearly empty.
        EXPECT_GT(inked, 320 * 160 / 20);
        seen.push_back(d.pixels);
    }
    // Each credit must differ from the next one in the list.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

TEST_F(Pictures, ZoomedPicturesSitInsideTheirUsedSquareOnColourZero) {
    for (const char* name : {"backvx2.pcx", "vexabig.pcx"}) {
        SCOPED_TRACE(name);
        const Decoded d = picture(name);
        int inked = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                const int p = d.at(x, y);
                inked += p != 0 ? 1 : 0;
                // Only the top-left 256x128 area is examined, and its outermost rows and columns
                // must all be colour 0.
                if (x == 0 || x == 255 || y == 0 || y == 127) {
                    EXPECT_EQ(p, 0) << "border pixel " << x << "," << y;
                }
            }
        }
        // The spinning zoomer's picture fills its square, so that shown small it
        // still reads as one card rather than a few specks.
        EXPECT_GT(inked, std::string(name) == "vexabig.pcx" ? 256 * 128 * 95 / 100 : 256 * 128 / 5);
    }
    // The logo is shown 48 entries higher; values above 207 would wrap round.
    const Decoded logo = picture("backvx2.pcx");
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Stored values plus 48 must stay within 0..255, and 207 + 48 = 255.
            EXPECT_LE(logo.at(x, y), 207) << x << "," << y;
        }
    }
}

TEST_F(Pictures, EachQuarterOfTheSymbolsHoldsOneBoldShape) {
    const Decoded d = picture("symbol.pcx");
    std::vector<Bytes> masks;
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q + 1);
        // Quarter 0 is top-left, 1 top-right, 2 bottom-left and 3 bottom-right, matching the order
        // in make_symbols.
        const int x0 = (q % 2) * 160, y0 = (q / 2) * 100;
        Bytes mask;
        int covered = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 160; ++x) {
                const bool on = d.at(x0 + x, y0 + y) != 0;
                mask.push_back(on ? 1 : 0);
                covered += on ? 1 : 0;
            }
        }
        // Between 2400 and 11200 of the 16000 pixels, so the shape is bold yet does not fill its
        // quarter.
        EXPECT_GT(covered, 160 * 100 * 15 / 100);
        EXPECT_LT(covered, 160 * 100 * 70 / 100);
        masks.push_back(mask);
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            EXPECT_NE(masks[static_cast<std::size_t>(a)], masks[static_cast<std::size_t>(b)]);
        }
    }
}

// Every crater is lit from one side: in the bowl the wall toward the light is
// in shadow and the far wall is lit; on the raised rim outside it is the
// other way round; beyond the rim the ground is untouched.
TEST(Craters, AreShadedFromOneLightDirection) {
    for (const auto& [lx, ly] : std::vector<std::pair<double, double>>{{-0.7071, -0.7071}, {1.0, 0.0}, {0.0, 1.0}}) {
        SCOPED_TRACE(std::to_string(lx) + "," + std::to_string(ly));
        // Samples at 0.7, 1.1 and 1.4 times (lx, ly) lie on the side the expectations treat as
        // facing the light, and the mirrored samples lie opposite; 0.7 stands for the bowl, 1.1
        // for the rim and 1.4 for the ground beyond.
        const double near_wall = pictures::crater_shade(0.7 * lx, 0.7 * ly, lx, ly);
        const double far_wall = pictures::crater_shade(-0.7 * lx, -0.7 * ly, lx, ly);
        const double near_rim = pictures::crater_shade(1.1 * lx, 1.1 * ly, lx, ly);
        const double far_rim = pictures::crater_shade(-1.1 * lx, -1.1 * ly, lx, ly);
        EXPECT_LT(near_wall, far_wall - 0.2);
        EXPECT_LT(near_wall, 0.0);
        EXPECT_GT(near_rim, far_rim + 0.1);
        EXPECT_GT(near_rim, 0.0);
        // Beyond the rim the shade must be exactly 0, not merely small.
        EXPECT_EQ(pictures::crater_shade(1.4 * lx, 1.4 * ly, lx, ly), 0.0);
    }
}

}  // namespace
