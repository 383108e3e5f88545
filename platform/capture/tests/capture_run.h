// Helpers for end-to-end runs of demo-capture: a scratch directory, the
// run itself, and readers for what it writes (sync CSV, WAV, PNG).
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace capture_test {

namespace fs = std::filesystem;

// The whole file is read in binary mode; a missing or unreadable file gives an empty string.
inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A fresh directory under the test temp dir, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "capture_test_XXXXXX";
        // mkdtemp fills in the XXXXXX inside pattern's own buffer; when it fails path_ stays
        // empty, and the destructor then removes nothing.
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& word) {
    std::string out = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s' and
    // the shell takes every word as one literal argument.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs demo-capture in `dir` with these words; `environment` is put in
// front of the command (e.g. "PATH=/nowhere").
inline RunResult run_capture(const ScratchDir& dir, const std::vector<std::string>& words,
                             const std::string& environment = "") {
    // The environment words are left unquoted so the shell sees them as assignments, and they come
    // before the program so they apply to that command only.
    std::string command = "cd " + quoted(dir.path()) + " && " + environment + " " + quoted(DEMO_CAPTURE_PATH);
    for (const std::string& word : words) command += " " + quoted(word);
    // After the cd these files land in the scratch directory; they are read and removed below.
    command += " > run.out 2> run.err";
    const int raw = std::system(command.c_str());
    RunResult result;
    // A run ended by a signal, or a shell that could not be started, reports -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_text(dir / "run.out");
    result.err = read_text(dir / "run.err");
    fs::remove(dir / "run.out");
    fs::remove(dir / "run.err");
    return result;
}

// The presence of this one file is taken to mean that the show's files are there.
inline bool show_files_present() { return fs::exists(fs::path(SHOW_DIR) / "vexalun4.xm"); }

struct SyncLine {
    uint64_t frame, sample;
    unsigned order, pattern, row, channel, value;
};

inline std::vector<SyncLine> read_syncs(const fs::path& path, std::string& header) {
    std::ifstream in(path);
    // The first line is returned apart as the header; every later line is a data row.
    std::getline(in, header);
    std::vector<SyncLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        SyncLine s{};
        unsigned long long frame = 0, sample = 0;
        // A row needs all seven comma-separated fields; a short or malformed one fails the test,
        // but reading carries on with the next.
        if (std::sscanf(line.c_str(), "%llu,%llu,%u,%u,%u,%u,%u", &frame, &sample, &s.order, &s.pattern, &s.row,
                        &s.channel, &s.value) != 7) {
            ADD_FAILURE() << "bad sync line: " << line;
            continue;
        }
        s.frame = frame;
        s.sample = sample;
        lines.push_back(s);
    }
    return lines;
}

struct Wav {
    bool valid = false;
    unsigned channels = 0, rate = 0, bits = 0;
    uint64_t frames = 0;
};

// Reads a canonical 44-byte-header PCM WAV and checks its sizes against
// the file's.
inline Wav read_wav(const fs::path& path) {
    const std::vector<uint8_t> b = read_bytes(path);
    Wav wav;
    if (b.size() < 44) return wav;
    // Fields are little-endian; u32 joins two u16 halves, low half first.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    const bool tags = std::string(b.begin(), b.begin() + 4) == "RIFF" &&
                      std::string(b.begin() + 8, b.begin() + 16) == "WAVEfmt " &&
                      std::string(b.begin() + 36, b.begin() + 40) == "data";
    wav.channels = u16(22);
    wav.rate = u32(24);
    wav.bits = u16(34);
    const uint32_t data = u32(40);
    // Valid only with PCM format tag 1, a RIFF size of the file size minus 8, a data size of the
    // file size minus the 44-byte header, and a byte rate for 2 bytes a sample per channel: stereo
    // at 44100 Hz gives 176400.
    wav.valid = tags && u16(20) == 1 && u32(4) == b.size() - 8 && data == b.size() - 44 &&
                u32(28) == wav.rate * wav.channels * 2 && wav.channels > 0;
    // One frame is one 2-byte sample per channel, so 17640 data bytes in stereo give 4410 frames.
    if (wav.valid) wav.frames = data / (wav.channels * 2);
    return wav;
}

struct IndexedPng {
    bool valid = false;
    unsigned width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;  // 3 bytes an entry
};

inline IndexedPng read_indexed_png(const fs::path& path) {
    IndexedPng image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return image;
    // Closed on every way out, the error jump included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error during the read jumps here and gives an invalid, empty image; the file is
    // still closed by closer.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return IndexedPng{};
    }
    png_init_io(png, file);
    // The identity transform keeps pixel values as palette indices instead of expanding them to
    // colours.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // Only 8-bit palette images with a palette are read; any other leaves valid false, with width
    // and height already set.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
        png_get_PLTE(png, info, &colours, &count) != 0) {
        png_bytepp rows = png_get_rows(png, info);
        for (unsigned y = 0; y < image.height; ++y)
            image.indices.insert(image.indices.end(), rows[y], rows[y] + image.width);
        for (int i = 0; i < count; ++i)
            image.palette.insert(image.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
        image.valid = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

}  // namespace capture_test
