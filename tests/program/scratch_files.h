// A private scratch directory that a test makes current, the files it writes
// there, and a PCX writer for 320x200 pictures.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Creates an empty directory, makes it the current directory, and on
// destruction returns to the previous one and removes it.
class ScratchDirectory {
public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("demo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

inline Bytes read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 128-byte header describing a 320x200 picture, one 8-bit plane.
inline Bytes pcx_header() {
    Bytes header(128, 0);
    header[0] = 10;  // manufacturer
    header[1] = 5;   // version with a 256-colour palette
    header[2] = 1;   // run-length coding
    header[3] = 8;   // bits per pixel
    header[8] = 319 & 0xFF;
    header[9] = 319 >> 8;
    header[10] = 199;
    header[65] = 1;  // planes
    header[66] = 320 & 0xFF;
    header[67] = 320 >> 8;
    return header;
}

// The run-length coded pixels of one picture, line by line as a paint
// program writes them: runs of up to 63, and every colour 192 or more
// through a run code.
inline Bytes pcx_pixel_stream(const Bytes& pixels) {
    Bytes stream;
    for (size_t row = 0; row < 200; ++row) {
        size_t x = 0;
        while (x < 320) {
            const uint8_t colour = pixels[row * 320 + x];
            size_t run = 1;
            while (x + run < 320 && run < 63 && pixels[row * 320 + x + run] == colour) ++run;
            if (run == 1 && colour < 192) {
                stream.push_back(colour);
            } else {
                stream.push_back(static_cast<uint8_t>(192 + run));
                stream.push_back(colour);
            }
            x += run;
        }
    }
    return stream;
}

// A whole 320x200 256-colour PCX file: header, pixels, marker, palette of
// 8-bit components.
inline Bytes pcx_file(const Bytes& pixels, const Bytes& palette) {
    Bytes file = pcx_header();
    const Bytes stream = pcx_pixel_stream(pixels);
    file.insert(file.end(), stream.begin(), stream.end());
    file.push_back(12);
    file.insert(file.end(), palette.begin(), palette.end());
    return file;
}

// Runs a shell command and returns its standard output; the exit status
// goes to *status.
inline std::string run_command(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    *status = ::pclose(pipe);
    return output;
}
