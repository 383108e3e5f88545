// Starting ffmpeg.exe on Windows: found on the PATH, started with
// CreateProcessW, its standard input an anonymous pipe whose reading end
// alone it inherits.
#include <windows.h>

#include "platform/capture/encoder_process.h"
#include "platform/capture/output_file.h"
#include "platform/windows/wide_text.h"

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote, a quote escaped with a backslash,
// and backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        result.append(backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    result.append(backslashes * 2, L'\\');
    result.push_back(L'"');
    return result;
}

HANDLE open_null(bool for_writing) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string find_program(const std::string& name) {
    const std::wstring wide = widen(name);
    wchar_t found[MAX_PATH * 4];
    const DWORD length = SearchPathW(nullptr, wide.c_str(), L".exe", sizeof found / sizeof found[0], found, nullptr);
    if (length == 0 || length >= sizeof found / sizeof found[0]) return "";
    const DWORD attributes = GetFileAttributesW(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "";
    return narrow(found);
}

int default_threads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD processors = info.dwNumberOfProcessors;
    return processors < 1 ? 1 : processors > 16 ? 16 : static_cast<int>(processors);
}

bool start_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process) {
    const std::string program = find_program("ffmpeg");
    if (program.empty()) return false;
    std::wstring command_line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) command_line += L' ';
        command_line += quoted(i == 0 ? widen(program) : widen(args[i]));
    }

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = INVALID_HANDLE_VALUE;
    HANDLE write_end = INVALID_HANDLE_VALUE;
    if (with_input) {
        if (!CreatePipe(&read_end, &write_end, &inherit, 1 << 20)) return false;
        // Only the reading end goes to the child.
        SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    } else {
        read_end = open_null(false);
    }
    HANDLE null_out = open_null(true);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = null_out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    const std::wstring application = widen(program);
    const BOOL ok = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    if (read_end != INVALID_HANDLE_VALUE) CloseHandle(read_end);
    if (null_out != INVALID_HANDLE_VALUE) CloseHandle(null_out);
    if (!ok) {
        if (write_end != INVALID_HANDLE_VALUE) CloseHandle(write_end);
        return false;
    }
    CloseHandle(started.hThread);
    process.id = static_cast<long>(started.dwProcessId);
    process.handle = reinterpret_cast<intptr_t>(started.hProcess);
    process.input = with_input ? reinterpret_cast<intptr_t>(write_end) : -1;
    output_child_started(static_cast<pid_t>(started.dwProcessId));
    return true;
}

bool write_encoder_input(EncoderProcess& process, const uint8_t* data, size_t size) {
    if (process.input == -1) return false;
    while (size > 0) {
        const DWORD ask = static_cast<DWORD>(size > (1u << 24) ? (1u << 24) : size);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(process.input), data, ask, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

void close_encoder_input(EncoderProcess& process) {
    if (process.input != -1) CloseHandle(reinterpret_cast<HANDLE>(process.input));
    process.input = -1;
}

bool wait_encoder(EncoderProcess& process) {
    close_encoder_input(process);
    if (process.id < 0) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(process.handle);
    WaitForSingleObject(handle, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(handle, &status);
    CloseHandle(handle);
    output_child_ended(static_cast<pid_t>(process.id));
    process.id = -1;
    process.handle = -1;
    return status == 0;
}
