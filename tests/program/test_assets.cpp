// Asset preparation from a directory of fixture pictures and textures.
#include <algorithm>
#include <map>

#include "data/tables.h"
#include "program_fixture.h"
#include "scratch_files.h"

namespace {

// One fixture picture as prepare() writes it to a PCX file: 320x200 pixels row by row, then its
// palette.
struct Picture {
    Bytes pixels = Bytes(64000);
    Bytes palette = Bytes(768);  // 8-bit components as stored in the file
};

// The seed each picture gets in SetUp follows this order, 1 to 11; the files are written in the
// map's alphabetical order, which prepare_assets does not depend on.
const char* const picture_names[] = {"rotozoom.pcx", "fullscrn.pcx", "pendlog.pcx", "mylso.pcx",
                                     "quob.pcx",     "backvx2.pcx",  "vexabig.pcx", "presid.pcx",
                                     "vexapal.pcx",  "pal2.pcx",     "symbol.pcx"};

// Each picture gets its own pixel and palette pattern, with colours of 192
// and more and plenty of zeros.
Picture patterned_picture(int seed) {
    // Every fifth pixel (offset by the seed) is 0, so overlay tests see both transparent and
    // filled pixels. For seed 1, pixel 4 is 0 and pixel 7 is 7*5/7 + 29 = 34.
    Picture picture;
    for (int i = 0; i < 64000; ++i)
        picture.pixels[i] = (i + seed) % 5 == 0 ? 0 : static_cast<uint8_t>(i * (2 * seed + 3) / 7 + seed * 29);
    // The palette index times (seed + 5), plus the seed, wraps at 256, so the components cover the
    // full 8-bit range.
    for (int j = 0; j < 768; ++j) picture.palette[j] = static_cast<uint8_t>(j * (seed + 5) + seed);
    return picture;
}

// Drops the low two bits of each 8-bit component, e.g. 255 becomes 63 and 200 becomes 50; the
// prepared palettes are expected to hold these 6-bit values.
Bytes shifted(const Bytes& palette) {
    Bytes out(palette.size());
    std::transform(palette.begin(), palette.end(), out.begin(), [](uint8_t v) { return v >> 2; });
    return out;
}

// Copies a program buffer so it can be compared with == against fixture bytes.
Bytes contents(const uint8_t* buffer, size_t size) { return Bytes(buffer, buffer + size); }

// The scratch member makes a fresh current directory before SetUp runs. A test edits the maps and
// flags, then prepare() writes the files and runs the program's preparation there.
class AssetsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Every prepared buffer starts as at program start.
        clear(roto_texture, roto_palette, roto_palette_dark, title_image, title_palette, credit_code_image,
              credit_graphics_image, credit_music_image, logo_texture, zoom_texture, zoom_palette, still_image,
              still_palette, tunnel_palette_a, tunnel_palette_b, tunnel_texture, symbol_masks, tunnel_depth,
              tunnel_angle);
        int seed = 1;
        for (const char* name : picture_names) pictures[name] = patterned_picture(seed++);
        // The 128x128 raw texture behind the rotozoom picture, filled with a non-repeating byte
        // pattern.
        bplasma.resize(128 * 128);
        for (size_t i = 0; i < bplasma.size(); ++i) bplasma[i] = static_cast<uint8_t>(i * 37 + i / 128);
        // The 256x256 raw tunnel texture.
        plasma.resize(256 * 256);
        for (size_t i = 0; i < plasma.size(); ++i) plasma[i] = static_cast<uint8_t>(i * 11 + i / 256);
    }

    // Each buffer must be an array reached by reference, so sizeof covers all of it rather than a
    // pointer's size.
    template <typename... Buffers>
    static void clear(Buffers&... buffers) {
        (std::memset(&buffers, 0, sizeof buffers), ...);
    }

    // Writes every file still in the maps, then prepares the assets.
    void prepare() {
        // A picture erased from the map is simply not written, which is how tests make a file
        // missing.
        for (const auto& [name, picture] : pictures) write_file(name, pcx_file(picture.pixels, picture.palette));
        if (write_bplasma) write_file("bplasma.dat", bplasma);
        if (write_plasma) write_file("plasma.dat", plasma);
        // Reads from the current directory, which is the scratch directory.
        prepare_assets();
    }

    ScratchDirectory scratch;
    std::map<std::string, Picture> pictures;
    Bytes bplasma;
    Bytes plasma;
    // A test clears these to leave the raw texture files out.
    bool write_bplasma = true;
    bool write_plasma = true;
};

TEST_F(AssetsTest, WholeImagesAndPalettesComeFromTheirFiles) {
    prepare();
    EXPECT_EQ(scripted::console_output(), "");
    struct Copy {
        std::string what;
        Bytes actual;
        Bytes expected;
    };
    // The dark rotozoom palette is the normal one with colours 64 to 191 (bytes 192 up to 576) set
    // to black.
    Bytes dark = shifted(pictures["rotozoom.pcx"].palette);
    std::fill(dark.begin() + 64 * 3, dark.begin() + 192 * 3, 0);
    const Copy copies[] = {
        {"roto_palette", contents(roto_palette, 768), shifted(pictures["rotozoom.pcx"].palette)},
        {"roto_palette_dark", contents(roto_palette_dark, 768), dark},
        {"title_image", contents(title_image, 64000), pictures["fullscrn.pcx"].pixels},
        {"title_palette", contents(title_palette, 768), shifted(pictures["fullscrn.pcx"].palette)},
        {"credit_code_image", contents(credit_code_image, 64000), pictures["pendlog.pcx"].pixels},
        {"credit_graphics_image", contents(credit_graphics_image, 64000), pictures["mylso.pcx"].pixels},
        {"credit_music_image", contents(credit_music_image, 64000), pictures["quob.pcx"].pixels},
        {"zoom_palette", contents(zoom_palette, 768), shifted(pictures["vexabig.pcx"].palette)},
        {"still_image", contents(still_image, 64000), pictures["presid.pcx"].pixels},
        {"still_palette", contents(still_palette, 768), shifted(pictures["presid.pcx"].palette)},
        {"tunnel_palette_a", contents(tunnel_palette_a, 768), shifted(pictures["vexapal.pcx"].palette)},
        {"tunnel_palette_b", contents(tunnel_palette_b, 768), shifted(pictures["pal2.pcx"].palette)},
        {"tunnel_texture", contents(tunnel_texture, 65536), plasma},
        // The last picture read stays in the shared buffers.
        {"back_buffer", contents(back_buffer, 64000), pictures["symbol.pcx"].pixels},
        {"base_palette", contents(base_palette, 768), shifted(pictures["symbol.pcx"].palette)},
    };
    // Comparing with == keeps a failure to the buffer's name instead of printing thousands of
    // bytes.
    for (const Copy& copy : copies) EXPECT_TRUE(copy.actual == copy.expected) << copy.what;
    // The tunnel tables are built along the way.
    EXPECT_EQ(tunnel_depth[100 * 320 + 161], 173);
    EXPECT_EQ(tunnel_angle[0], 170);
}

// A plasma byte becomes byte / 2 + 64, mapping 0..255 onto 64..191.
TEST_F(AssetsTest, PlasmaMovesIntoColours64To191UnderTheRotozoomPicture) {
    Picture& picture = pictures["rotozoom.pcx"];
    // Row 0, columns 0 to 4: no overlay; the plasma bytes show converted.
    const uint8_t plasma_bytes[] = {0, 1, 2, 254, 255};
    // Traced: 0 and 1 give 64, 2 gives 65, 254 and 255 give 191.
    const uint8_t texels[] = {64, 64, 65, 191, 191};
    for (int c = 0; c < 5; ++c) {
        picture.pixels[c] = 0;
        bplasma[c] = plasma_bytes[c];
    }
    // Overlay colours inside the plasma's range still replace it.
    picture.pixels[3 * 320 + 9] = 100;
    picture.pixels[127 * 320 + 127] = 191;
    picture.pixels[127 * 320 + 126] = 0;
    // With the picture pixel at 0, this plasma byte shows through as 13 / 2 + 64 = 70.
    bplasma[127 * 128 + 126] = 13;
    prepare();

    for (int c = 0; c < 5; ++c) EXPECT_EQ(roto_texture[c], texels[c]) << "column " << c;
    EXPECT_EQ(roto_texture[3 * 128 + 9], 100);
    EXPECT_EQ(roto_texture[127 * 128 + 127], 191);
    EXPECT_EQ(roto_texture[127 * 128 + 126], (13 >> 1) + 64);
    // Every texel: the picture's top-left 128x128 where it is not 0, the
    // plasma elsewhere; the rest of the picture plays no part.
    for (int r = 0; r < 128; ++r) {
        for (int c = 0; c < 128; ++c) {
            const uint8_t over = picture.pixels[r * 320 + c];
            // The picture's rows are 320 wide, the texture's 128.
            const int expected = over != 0 ? over : bplasma[r * 128 + c] / 2 + 64;
            ASSERT_EQ(roto_texture[r * 128 + c], expected) << "row " << r << " column " << c;
        }
    }
}

TEST_F(AssetsTest, LogoColoursRiseBy48AndWrap) {
    Picture& logo = pictures["backvx2.pcx"];
    const uint8_t colours[] = {0, 1, 207, 208, 255, 100};
    // Non-zero colours rise by 48 modulo 256: 1 gives 49, 207 gives 255, 208 wraps to 0, 255 gives
    // 47, 100 gives 148; 0 stays 0.
    const uint8_t raised[] = {0, 49, 255, 0, 47, 148};
    for (int c = 0; c < 6; ++c) logo.pixels[127 * 320 + 250 + c] = colours[c];
    prepare();
    for (int c = 0; c < 6; ++c) EXPECT_EQ(logo_texture[127 * 256 + 250 + c], raised[c]) << "colour " << +colours[c];
    // Both textures are the pictures' top-left 256x128; only the logo is raised.
    for (int r = 0; r < 128; ++r) {
        for (int c = 0; c < 256; ++c) {
            const uint8_t source = logo.pixels[r * 320 + c];
            ASSERT_EQ(logo_texture[r * 256 + c], source == 0 ? 0 : (source + 48) % 256) << r << "," << c;
            // The zoom texture is a plain copy of vexabig.pcx's top-left 256x128.
            ASSERT_EQ(zoom_texture[r * 256 + c], pictures["vexabig.pcx"].pixels[r * 320 + c]) << r << "," << c;
        }
    }
}

// Each mask is one 160x100 quadrant of symbol.pcx with every pixel doubled across and down,
// filling 320x200.
TEST_F(AssetsTest, MasksAreTheSymbolQuadrantsDoubled) {
    Picture& symbol = pictures["symbol.pcx"];
    // Pixel (0,160) starts the top-right quadrant, so it fills mask 2's first 2x2 block; pixel
    // (199,319) ends the bottom-right one and fills mask 4's last block. The zeroed neighbours
    // make the adjacent blocks read 0, so each block is shown to be exactly 2x2.
    symbol.pixels[0 * 320 + 160] = 201;
    symbol.pixels[199 * 320 + 319] = 202;
    symbol.pixels[0 * 320 + 161] = 0;
    symbol.pixels[1 * 320 + 160] = 0;
    symbol.pixels[199 * 320 + 318] = 0;
    symbol.pixels[198 * 320 + 319] = 0;
    prepare();
    struct Block {
        int mask;  // 1 to 4
        int positions[4];
        int value;
    };
    // 63678 is 198 * 320 + 318, the top-left of the last 2x2 block.
    const Block blocks[] = {
        {2, {0, 1, 320, 321}, 201},
        {2, {2, 3, 640, 641}, 0},
        {4, {63678, 63679, 63998, 63999}, 202},
        {4, {63676, 63677, 63996, 63997}, 0},
    };
    for (const Block& block : blocks)
        for (int position : block.positions)
            EXPECT_EQ(symbol_masks[block.mask - 1][position], block.value) << "mask " << block.mask << " @" << position;
    // Every byte of every mask from the pixel of its quadrant it enlarges.
    const int origins[4][2] = {{0, 0}, {0, 160}, {100, 0}, {100, 160}};
    // Origins are row and column of each quadrant, in order top-left, top-right, bottom-left,
    // bottom-right.
    for (int m = 0; m < 4; ++m)
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(symbol_masks[m][y * 320 + x],
                          symbol.pixels[(origins[m][0] + y / 2) * 320 + origins[m][1] + x / 2])
                    << "mask " << m + 1 << " row " << y << " column " << x;
}

// Only the missing picture's buffer takes the title pixels; the next credit picture still comes
// from its own file.
TEST_F(AssetsTest, MissingCreditPictureCopiesTheTitle) {
    pictures.erase("pendlog.pcx");
    prepare();
    EXPECT_EQ(scripted::console_output(), "Couldn't find pendlog.pcx!");
    EXPECT_TRUE(contents(credit_code_image, 64000) == pictures["fullscrn.pcx"].pixels);
    EXPECT_TRUE(contents(credit_graphics_image, 64000) == pictures["mylso.pcx"].pixels);
}

// Without either raw file every plasma texel is 63 and every tunnel texel 255, the same values
// expected past the end of a short file.
TEST_F(AssetsTest, MissingRawTexturesAreReportedAndReadAsEndOfFile) {
    write_bplasma = false;
    write_plasma = false;
    Picture& picture = pictures["rotozoom.pcx"];
    prepare();
    EXPECT_EQ(scripted::console_output(), "Couldn't find bplasma.dat!Couldn't find plasma.dat!");
    // The picture still lies over the plasma.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) {
            const uint8_t over = picture.pixels[r * 320 + c];
            ASSERT_EQ(roto_texture[r * 128 + c], over != 0 ? over : 63) << "row " << r << " column " << c;
        }
    EXPECT_TRUE(std::all_of(std::begin(tunnel_texture), std::end(tunnel_texture), [](uint8_t t) { return t == 255; }));
}

// The rotozoom picture is all zero here, so every texel shows the plasma or what follows its end.
TEST_F(AssetsTest, ShortRawTexturesEndIn63And255) {
    bplasma.resize(1000);
    plasma.resize(40000);
    std::fill(pictures["rotozoom.pcx"].pixels.begin(), pictures["rotozoom.pcx"].pixels.end(), 0);
    prepare();
    EXPECT_EQ(scripted::console_output(), "");
    for (int i = 0; i < 128 * 128; ++i)
        ASSERT_EQ(roto_texture[i], i < 1000 ? bplasma[i] / 2 + 64 : 63) << "texel " << i;
    for (int i = 0; i < 256 * 256; ++i) ASSERT_EQ(tunnel_texture[i], i < 40000 ? plasma[i] : 255) << "texel " << i;
}

TEST_F(AssetsTest, EmptyDirectoryReportsEveryFileInReadingOrder) {
    pictures.clear();
    write_bplasma = false;
    write_plasma = false;
    prepare();
    // This is the order prepare_assets reads the files, with each raw texture right after the
    // picture it goes with, not the order of picture_names.
    EXPECT_EQ(scripted::console_output(),
              "Couldn't find rotozoom.pcx!Couldn't find bplasma.dat!Couldn't find fullscrn.pcx!"
              "Couldn't find pendlog.pcx!Couldn't find mylso.pcx!Couldn't find quob.pcx!"
              "Couldn't find backvx2.pcx!Couldn't find vexabig.pcx!Couldn't find presid.pcx!"
              "Couldn't find vexapal.pcx!Couldn't find pal2.pcx!Couldn't find plasma.dat!"
              "Couldn't find symbol.pcx!");
    // Nothing was ever read: no overlay, black palettes, empty pictures.
    EXPECT_TRUE(std::all_of(std::begin(roto_texture), std::end(roto_texture), [](uint8_t t) { return t == 63; }));
    // SetUp cleared these, and with no file read they stay 0.
    EXPECT_TRUE(std::all_of(std::begin(roto_palette), std::end(roto_palette), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(title_image), std::end(title_image), [](uint8_t v) { return v == 0; }));
}

}  // namespace
