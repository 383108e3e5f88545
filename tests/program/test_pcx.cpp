// The PCX reader: run-length decoding, the palette, short and missing files,
// and pictures written by ImageMagick.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "image/pcx.h"
#include "program_fixture.h"
#include "scratch_files.h"

namespace {

class PcxTest : public ProgramTest {
protected:
    ScratchDirectory scratch;
};

// A palette of 8-bit components: the first five bytes are the edge values,
// the rest a pattern.
Bytes test_palette() {
    Bytes palette(768);
    for (int j = 0; j < 768; ++j) palette[j] = static_cast<uint8_t>(j * 7 + 3);
    const uint8_t edges[] = {0, 3, 4, 252, 255};
    std::copy(std::begin(edges), std::end(edges), palette.begin());
    return palette;
}

struct StreamCase {
    std::string name;
    Bytes stream;    // everything between the header and the palette marker
    Bytes expected;  // the 64000 pixels
};

// Pads a stream with single pixels of colour 17 up to 64000 pixels.
void pad_stream(StreamCase& c) {
    const size_t produced = c.expected.size();
    c.stream.insert(c.stream.end(), 64000 - produced, 17);
    c.expected.resize(64000, 17);
}

std::vector<StreamCase> stream_cases() {
    std::vector<StreamCase> cases = {
        {"literal 191", {191}, {191}},
        {"193 then 200 is one pixel of 200", {193, 200}, {200}},
        {"193 then 7 is one pixel of 7", {193, 7}, {7}},
        {"255 then 0 is 63 pixels of 0", {255, 0}, Bytes(63, 0)},
        {"192 eats its value and draws nothing", {192, 99, 5}, {5}},
        {"bytes 13 and 26 are plain data", {13, 26, 194, 26}, {13, 26, 26, 26}},
    };
    StreamCase across{"a run continues on the next row", Bytes(300, 1), Bytes(300, 1)};
    across.stream.insert(across.stream.end(), {255, 9});
    across.expected.insert(across.expected.end(), 63, 9);
    cases.push_back(across);
    for (auto& c : cases) pad_stream(c);

    // Runs at the end of the picture are cut there; the bytes after the
    // last pixel are never drawn.
    StreamCase last{"a run from pixel 63999 is cut to one pixel", Bytes(63999, 1), Bytes(63999, 1)};
    last.stream.insert(last.stream.end(), {200, 5, 7, 7, 7});
    last.expected.push_back(5);
    cases.push_back(last);
    StreamCase ten{"a run of 63 from pixel 63990 stores 10", Bytes(63990, 1), Bytes(63990, 1)};
    ten.stream.insert(ten.stream.end(), {255, 77, 193, 8});
    ten.expected.insert(ten.expected.end(), 10, 77);
    cases.push_back(ten);
    return cases;
}

TEST_F(PcxTest, DecodesRunLengthStreams) {
    const Bytes palette = test_palette();
    for (const StreamCase& c : stream_cases()) {
        SCOPED_TRACE(c.name);
        // A header of run codes: read as pixel data it would show at once.
        Bytes file(128, 0xFF);
        file.insert(file.end(), c.stream.begin(), c.stream.end());
        file.push_back(12);
        file.insert(file.end(), palette.begin(), palette.end());
        write_file("case.pcx", file);
        std::memset(back_buffer, 0xAB, sizeof back_buffer);
        std::memset(base_palette, 0xAB, sizeof base_palette);

        load_pcx("case.pcx");

        ASSERT_EQ(c.expected.size(), 64000u);
        const auto mismatch = std::mismatch(c.expected.begin(), c.expected.end(), back_buffer);
        EXPECT_EQ(mismatch.first, c.expected.end()) << "first wrong pixel " << (mismatch.first - c.expected.begin());
        for (int j = 0; j < 768; ++j) ASSERT_EQ(base_palette[j], palette[j] >> 2) << "palette byte " << j;
    }
    EXPECT_EQ(scripted::console_output(), "");
}

TEST_F(PcxTest, PaletteComponentsDropTheTwoLowBits) {
    write_file("edges.pcx", pcx_file(Bytes(64000, 0), test_palette()));
    load_pcx("edges.pcx");
    const uint8_t expected[] = {0, 0, 1, 63, 63};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(base_palette[j], expected[j]) << "palette byte " << j;
}

struct ShortCase {
    std::string name;
    size_t length;  // bytes in the file
};

// Files that end early: the pixels run out into colour 255; the palette is
// the last 768 bytes, or for a shorter file the bytes from the start with
// 63 where they run out.
TEST_F(PcxTest, ShortFilesFillWith255) {
    const ShortCase cases[] = {
        {"only part of the header", 10},
        {"the header alone", 128},
        {"three stream bytes", 131},
        {"767 bytes", 767},
        {"768 bytes", 768},
        {"palette present, pixels short", 900},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Header bytes count up from 0; stream bytes stay below 192 so that
        // each is one pixel.
        Bytes file(c.length);
        for (size_t i = 0; i < c.length; ++i) file[i] = static_cast<uint8_t>(i < 128 ? i : i % 192);
        write_file("short.pcx", file);
        std::memset(back_buffer, 0, sizeof back_buffer);

        load_pcx("short.pcx");

        // Pixels from the stream bytes, then 255 to the end.
        const size_t stream_bytes = c.length > 128 ? c.length - 128 : 0;
        for (size_t i = 0; i < 64000; ++i) {
            const uint8_t expected = i < stream_bytes ? file[128 + i] : 255;
            ASSERT_EQ(back_buffer[i], expected) << "pixel " << i;
        }
        const size_t start = c.length >= 768 ? c.length - 768 : 0;
        for (size_t j = 0; j < 768; ++j) {
            const uint8_t expected = start + j < c.length ? file[start + j] >> 2 : 63;
            ASSERT_EQ(base_palette[j], expected) << "palette byte " << j;
        }
    }
}

TEST_F(PcxTest, MissingFilesReportOnOneLineAndLeaveBuffersAlone) {
    for (int i = 0; i < 64000; ++i) back_buffer[i] = static_cast<uint8_t>(i * 13);
    for (int j = 0; j < 768; ++j) base_palette[j] = static_cast<uint8_t>(j % 64);
    Bytes pixels_before(back_buffer, back_buffer + 64000);
    Bytes palette_before(base_palette, base_palette + 768);

    load_pcx("a");
    load_pcx("b");

    EXPECT_EQ(scripted::console_output(), "Couldn't find a!Couldn't find b!");
    EXPECT_TRUE(std::equal(pixels_before.begin(), pixels_before.end(), back_buffer));
    EXPECT_TRUE(std::equal(palette_before.begin(), palette_before.end(), base_palette));
}

// --- Pictures written by ImageMagick ---

struct Rgb {
    int r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The colour map of a palette picture as ImageMagick reads it, in index order.
std::vector<Rgb> imagemagick_colour_map(const std::string& file) {
    int status = 0;
    const std::string text = run_command("identify -verbose " + file, &status);
    EXPECT_EQ(status, 0) << "identify failed; ImageMagick is needed by this test";
    std::vector<Rgb> map;
    std::istringstream lines(text);
    std::string line;
    bool in_map = false;
    while (std::getline(lines, line)) {
        if (line.find("Colormap:") != std::string::npos) {
            in_map = true;
            continue;
        }
        if (!in_map) continue;
        int index;
        double r, g, b;
        if (std::sscanf(line.c_str(), " %d: ( %lf , %lf , %lf )", &index, &r, &g, &b) != 4) break;
        EXPECT_EQ(index, static_cast<int>(map.size()));
        map.push_back({static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)});
    }
    return map;
}

// Every pixel's colour as ImageMagick reads it, 8 bits a component.
Bytes imagemagick_rgb(const std::string& file) {
    int status = 0;
    const std::string text = run_command("convert " + file + " -depth 8 rgb:-", &status);
    EXPECT_EQ(status, 0) << "convert failed; ImageMagick is needed by this test";
    return Bytes(text.begin(), text.end());
}

struct DrawnCase {
    std::string name;
    std::string drawing;  // ImageMagick arguments making a 320x200 picture
};

TEST_F(PcxTest, ReadsPicturesWrittenByImageMagick) {
    const DrawnCase cases[] = {
        {"fractal plasma", "-size 320x200 -seed 1 plasma:fractal"},
        {"flat shapes on a gradient",
         "-size 320x200 gradient:navy-orange -fill '#ff0000' -draw 'rectangle 20,20 300,60' "
         "-fill white -draw 'circle 160,130 200,160' -fill '#c0c0c0' -draw 'rectangle 0,190 319,199'"},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        run_command("convert " + c.drawing + " -colors 256 -type Palette PCX:drawn.pcx", &status);
        ASSERT_EQ(status, 0) << "convert failed; ImageMagick is needed by this test";
        const Bytes file = read_file("drawn.pcx");
        // An 8-bit picture in one plane, 320 bytes a line.
        ASSERT_GT(file.size(), 128u + 768u);
        ASSERT_EQ(file[3], 8);
        ASSERT_EQ(file[65], 1);
        ASSERT_EQ(file[66] | file[67] << 8, 320);

        const std::vector<Rgb> map = imagemagick_colour_map("drawn.pcx");
        const Bytes rgb = imagemagick_rgb("drawn.pcx");
        ASSERT_EQ(map.size(), 256u);
        ASSERT_EQ(rgb.size(), 64000u * 3);

        load_pcx("drawn.pcx");

        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(base_palette[3 * k], map[k].r >> 2) << "entry " << k;
            ASSERT_EQ(base_palette[3 * k + 1], map[k].g >> 2) << "entry " << k;
            ASSERT_EQ(base_palette[3 * k + 2], map[k].b >> 2) << "entry " << k;
        }
        // Each pixel's index must be the colour-map entry of ImageMagick's
        // colour for it; where the map holds that colour only once, that is
        // one exact index.
        std::map<Rgb, int> entries_with_colour;
        for (const Rgb& colour : map) ++entries_with_colour[colour];
        int exact = 0;
        for (int i = 0; i < 64000; ++i) {
            const Rgb seen{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
            ASSERT_EQ(map[back_buffer[i]], seen) << "pixel " << i;
            if (entries_with_colour[seen] == 1) ++exact;
        }
        EXPECT_EQ(exact, 64000) << "pixels whose colour names one index";
    }
    EXPECT_EQ(scripted::console_output(), "");
}

}  // namespace
