// make-pictures: writes every picture and texture of the show into one
// directory. The output depends on nothing but this program, so every build
// produces the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argc > 0 ? argv[0] : "make-pictures");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "make-pictures: cannot create %s: %s\n", directory.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    for (const pictures::OutputFile& file : pictures::make_all_files()) {
        const std::filesystem::path path = directory / file.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make-pictures: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
