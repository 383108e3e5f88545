// On Windows a file's identity is its volume's serial number and its file
// index (stat's st_ino is always 0 there); a path not there yet is compared
// by its full path, without regard to case, as NTFS names are.
#include <windows.h>

#include <cwctype>

#include "platform/capture/file_identity.h"
#include "platform/windows/wide_text.h"

namespace {

std::string full_path_of(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return "";
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return "";
    full.resize(written);
    for (wchar_t& c : full) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return narrow(full);
}

}  // namespace

FileIdentity identify_file(const std::string& path) {
    FileIdentity identity;
    const std::wstring wide = widen(path);
    identity.full_path = full_path_of(wide);
    // Zero access rights: enough to read the file's information, and a
    // folder opens with backup semantics.
    HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        identity.exists = true;
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(file);
    return identity;
}
