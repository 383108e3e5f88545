// UTF-8 to and from UTF-16 with Windows' own conversions, and the wording of
// Windows' last error.
#include "platform/windows/wide_text.h"

#include <windows.h>

std::wstring widen(const std::string& utf8) {
    // Empty input returns at once, so the size queries below never see a zero length.
    if (utf8.empty()) return {};
    // The first call has no output buffer and returns the number of UTF-16 units needed. The
    // second call fills a string of exactly that size, and because the length is explicit no
    // terminator is written.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string last_error_text() {
    // The error is read first, before any later call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate the text and store its pointer through
    // &text, hence the cast; that buffer is released with LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(std::wstring(text, length)) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    // Any mix of trailing '.', '\r' and '\n' is stripped, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}
