// Starting ffmpeg.exe on Windows: found on the PATH, started with
// CreateProcessW, its standard input, output and errors anonymous pipes of
// which it inherits only its own ends.
#include <windows.h>

#include "platform/capture/encoder_process.h"
#include "platform/capture/output_file.h"
#include "platform/windows/wide_text.h"

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote, a quote escaped with a backslash,
// and backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
    // An argument that is not empty and holds no blank, tab, newline, vertical tab or quote passes
    // unchanged. An empty one is still quoted, so it reads back as an empty argument instead of
    // vanishing from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring result = L"\"";
    // A run of backslashes is held back, because how many to write depends on the character after
    // the run.
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote itself. For
        // example, \" gives backslashes 1 → 3 and is written as \\\". Before any other character
        // the run is written as it stands.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        result.append(backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    result.append(backslashes * 2, L'\\');
    result.push_back(L'"');
    return result;
}

// The NUL device, opened as inheritable, gives the child an input that is at end of file from its
// first read.
HANDLE open_null_input() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// With no path given, SearchPathW uses the system's search order, which ends with the PATH, and it
// adds .exe only to a name without an extension. If the returned length is at or above the
// buffer's size, the path did not fit. A folder that matches the name is refused.
std::string find_program(const std::string& name) {
    const std::wstring wide = widen(name);
    wchar_t found[MAX_PATH * 4];
    const DWORD length = SearchPathW(nullptr, wide.c_str(), L".exe", sizeof found / sizeof found[0], found, nullptr);
    if (length == 0 || length >= sizeof found / sizeof found[0]) return "";
    const DWORD attributes = GetFileAttributesW(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "";
    return narrow(found);
}

// The count of processors, kept between 1 and 16.
int default_threads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD processors = info.dwNumberOfProcessors;
    return processors < 1 ? 1 : processors > 16 ? 16 : static_cast<int>(processors);
}

// args[0] must be present. It names the program, and the full path that was found replaces it in
// the command line.
bool spawn_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process, intptr_t& output,
                   intptr_t& messages) {
    const std::string program = find_program(args[0]);
    if (program.empty()) return false;
    std::wstring command_line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) command_line += L' ';
        command_line += quoted(i == 0 ? widen(program) : widen(args[i]));
    }

    // The child's ends are inherited, ours are not.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Every handle starts invalid, so close_all closes only what was actually made. It also skips
    // a failed open of NUL.
    HANDLE in_read = INVALID_HANDLE_VALUE, in_write = INVALID_HANDLE_VALUE;
    HANDLE out_read = INVALID_HANDLE_VALUE, out_write = INVALID_HANDLE_VALUE;
    HANDLE err_read = INVALID_HANDLE_VALUE, err_write = INVALID_HANDLE_VALUE;
    const auto close_all = [&] {
        for (HANDLE handle : {in_read, in_write, out_read, out_write, err_read, err_write})
            if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
    };
    bool piped = true;
    if (with_input) {
        // A 1 MiB buffer lets a write of up to that size complete without waiting for the encoder
        // to read.
        piped = CreatePipe(&in_read, &in_write, &inherit, 1 << 20);
        // Our write end is kept from the child. Otherwise the child would hold it open, and
        // closing ours would never give it end of file.
        if (piped) SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    } else {
        in_read = open_null_input();
    }
    if (piped) piped = CreatePipe(&out_read, &out_write, &inherit, 0);
    if (piped) piped = CreatePipe(&err_read, &err_write, &inherit, 0);
    if (!piped) {
        close_all();
        return false;
    }
    // The read ends stay ours alone for the same reason: the child must not keep its own output
    // open.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES points the child at these three handles, and bInheritHandles TRUE below
    // lets it inherit them.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION started{};
    const std::wstring application = widen(program);
    // CreateProcessW may write into the command-line buffer, which is why a mutable one is passed.
    const BOOL ok = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    // The child's ends are closed here whether or not the start succeeded, so a read on our end
    // sees end of stream once the child exits. Setting them invalid keeps close_all from closing
    // them a second time.
    for (HANDLE* child_end : {&in_read, &out_write, &err_write}) {
        if (*child_end != INVALID_HANDLE_VALUE) CloseHandle(*child_end);
        *child_end = INVALID_HANDLE_VALUE;
    }
    if (!ok) {
        close_all();
        return false;
    }
    // Only the process handle is kept, for reap_encoder and kill_encoder.
    CloseHandle(started.hThread);
    process.id = static_cast<long>(started.dwProcessId);
    process.handle = reinterpret_cast<intptr_t>(started.hProcess);
    // -1 marks a process with no input pipe, and write_encoder_pipe refuses it.
    process.input = with_input ? reinterpret_cast<intptr_t>(in_write) : -1;
    output = reinterpret_cast<intptr_t>(out_read);
    messages = reinterpret_cast<intptr_t>(err_read);
    output_child_started(static_cast<pid_t>(started.dwProcessId));
    return true;
}

// Each read asks for at most 1 MiB. A failed read, such as a pipe whose writer has gone, returns
// 0, the same as end of stream.
size_t read_encoder_pipe(intptr_t pipe, char* buffer, size_t size) {
    DWORD count = 0;
    const DWORD ask = static_cast<DWORD>(size > (1u << 20) ? (1u << 20) : size);
    if (!ReadFile(reinterpret_cast<HANDLE>(pipe), buffer, ask, &count, nullptr)) return 0;
    return count;
}

void close_encoder_pipe(intptr_t pipe) {
    if (pipe != -1) CloseHandle(reinterpret_cast<HANDLE>(pipe));
}

// WriteFile may take less than it was asked for, so the loop resends the rest in pieces of at most
// 16 MiB. A write of 0 bytes counts as failure, so the loop cannot spin.
bool write_encoder_pipe(EncoderProcess& process, const uint8_t* data, size_t size) {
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

// Closing our write end is what tells the encoder its input is over. Setting -1 makes a second
// call do nothing.
void close_encoder_input(EncoderProcess& process) {
    if (process.input != -1) CloseHandle(reinterpret_cast<HANDLE>(process.input));
    process.input = -1;
}

// An id below 0 means the process was already reaped: the call returns true and leaves ok
// unchanged. A negative timeout waits without limit. On a timeout the call returns false with the
// process untouched, so the caller can wait again or kill it.
bool reap_encoder(EncoderProcess& process, int timeout_ms, bool& ok) {
    if (process.id < 0) return true;
    HANDLE handle = reinterpret_cast<HANDLE>(process.handle);
    if (WaitForSingleObject(handle, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT)
        return false;
    // If the exit code cannot be read, it stays 1 and counts as failure.
    DWORD status = 1;
    GetExitCodeProcess(handle, &status);
    CloseHandle(handle);
    output_child_ended(static_cast<pid_t>(process.id));
    process.id = -1;
    process.handle = -1;
    ok = status == 0;
    return true;
}

void kill_encoder(long, intptr_t handle) {
    // The process's end closes its end of every pipe: a write waiting on
    // its input then fails.
    if (handle != -1) TerminateProcess(reinterpret_cast<HANDLE>(handle), 1);
}

// The size is built from its two 32-bit halves, and -1 means the attributes could not be read.
int64_t encoder_file_size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// Mixes the last-write time with the size, so rewriting the file changes the value. 0 stands for a
// file whose attributes cannot be read.
uint64_t encoder_file_stamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const uint64_t written =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return written * 31u + size + 1u;
}
