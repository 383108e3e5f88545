// The file-system calls the hosts make, with paths in UTF-8: POSIX's calls
// on Linux (file_system.cpp); on Windows (windows/file_system_windows.cpp)
// the wide-character calls, so that any path works, with every file opened
// in binary mode (text mode would turn bytes 0Dh 0Ah into 0Ah on reading and
// 0Ah into 0Dh 0Ah on writing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// fopen in binary mode: "w" and "r" write and read exactly the bytes.
std::FILE* fs_open(const std::string& path, const char* mode);
// Whether something is at `path`, and whether it is a folder.
bool fs_exists(const std::string& path);
bool fs_is_directory(const std::string& path);
// Whether the program may write the file or into the folder.
bool fs_is_writable(const std::string& path);
// Makes a folder; false with errno set.
bool fs_make_directory(const std::string& path);
// Removes an empty folder.
bool fs_remove_directory(const std::string& path);
// The folder the running program's file is in; empty when it cannot be told.
std::string fs_program_folder();
// The process id, as the system shows it.
long fs_process_id();

// A file opened for reading only: open() refuses what is not a regular file
// (a FIFO or a device could block or never end, and opening never waits for
// a FIFO's writer).
class RegularFile {
public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile() { close(); }

    bool open(const std::string& path);
    // The file's size when it was opened.
    uint64_t size() const { return size_; }
    // Reads up to `count` bytes, as many as there are; the count read (less
    // only at the end of the file), or -1 on a read error.
    long long read(uint8_t* to, size_t count);
    void close();

private:
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
};
