// The file-system calls on POSIX systems, whose paths are UTF-8 already.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

std::FILE* fs_open(const std::string& path, const char* mode) {
    std::string binary = mode;
    // On POSIX 'b' changes nothing; it is added so every mode passed is binary, "w" becoming "wb".
    if (binary.find('b') == std::string::npos) binary += 'b';
    return std::fopen(path.c_str(), binary.c_str());
}

bool fs_exists(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return stat(path.c_str(), &info) == 0;
}

bool fs_is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool fs_is_writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// The 0777 is reduced by the process umask.
bool fs_make_directory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool fs_remove_directory(const std::string& path) { return rmdir(path.c_str()) == 0; }

// Through the link the kernel keeps to the program's file.
std::string fs_program_folder() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink writes no terminator and cuts a long path silently, so a length that fills the
        // buffer may be cut short.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.rfind('/');
            // "/usr/bin/demo" gives "/usr/bin"; "/demo" gives "", the same as an unknown folder.
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        // The buffer doubles from 4096 bytes; 2 MiB is the last try.
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

long fs_process_id() { return static_cast<long>(getpid()); }

bool RegularFile::open(const std::string& path) {
    close();
    // Non-blocking, so that opening a FIFO cannot wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Checked on the open descriptor rather than the path, so the file checked is the file read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
}

long long RegularFile::read(uint8_t* to, size_t count) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(static_cast<int>(handle_), to + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // At the end of the file the count so far is returned, fewer than asked.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long long>(got);
}

void RegularFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
    // A second close, as from the destructor after close(), then does nothing.
    size_ = 0;
}
