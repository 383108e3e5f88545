// The file-system calls on Windows: wide-character paths, binary mode.
#include <windows.h>
#include <io.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/windows/wide_text.h"

// 'b' is added when missing, so the C runtime's text mode never translates line ends or stops at
// Ctrl+Z.
std::FILE* fs_open(const std::string& path, const char* mode) {
    std::string binary = mode;
    if (binary.find('b') == std::string::npos) binary += 'b';
    return _wfopen(widen(path).c_str(), widen(binary).c_str());
}

// Any readable attributes mean the path exists, whether it is a file or a folder.
bool fs_exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool fs_is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A read-only file cannot be written; a folder's read-only flag means
// nothing on Windows, so a folder counts as writable when a file can be
// made in it.
bool fs_is_writable(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // GetTempFileNameW actually creates an empty file in the folder, which is deleted at once. A
    // folder longer than MAX_PATH - 14 is refused, because the made name must fit within MAX_PATH.
    wchar_t probe[MAX_PATH + 1];
    const std::wstring folder = widen(path);
    if (folder.size() > MAX_PATH - 14 || GetTempFileNameW(folder.c_str(), L"vx", 0, probe) == 0) return false;
    DeleteFileW(probe);
    return true;
}

bool fs_make_directory(const std::string& path) {
    if (CreateDirectoryW(widen(path).c_str(), nullptr)) return true;
    // Only two Windows errors keep their meaning. A folder that already exists gives EEXIST,
    // access denied gives EACCES, and every other error reports ENOENT.
    errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
}

bool fs_remove_directory(const std::string& path) { return RemoveDirectoryW(widen(path).c_str()) != 0; }

std::string fs_program_folder() {
    // A full buffer means the path was cut short, so the buffer doubles and the call repeats. The
    // loop stops past 32768 characters, and an empty result means failure.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string path = narrow(buffer);
    // C:\Games\demo.exe becomes C:/Games/demo.exe, and the text after the last slash is dropped,
    // giving C:/Games.
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

long fs_process_id() { return static_cast<long>(GetCurrentProcessId()); }

bool RegularFile::open(const std::string& path) {
    // Closing first lets one RegularFile be opened again without leaking its earlier handle.
    close();
    // A folder cannot be opened this way (that takes backup semantics); a
    // device or a pipe shows as other than a disk file.
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
}

long long RegularFile::read(uint8_t* to, size_t count) {
    size_t got = 0;
    while (got < count) {
        // Each read asks for at most 1 GiB so the count fits a DWORD. The loop ends at count or at
        // end of file, so a short total means the file ran out. An error returns -1 even after
        // some bytes have arrived.
        const DWORD ask = static_cast<DWORD>(count - got > (1u << 30) ? (1u << 30) : count - got);
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), to + got, ask, &n, nullptr)) return -1;
        if (n == 0) break;
        got += n;
    }
    return static_cast<long long>(got);
}

void RegularFile::close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    // Resetting the handle to -1 makes close safe to repeat, and open relies on that.
    handle_ = -1;
    size_ = 0;
}
