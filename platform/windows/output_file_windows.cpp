// Output files on Windows: the same temporary-file-and-replace scheme as on
// POSIX systems, with the wide-character calls. A finished file takes its
// name with ReplaceFileW when a file is there already (which keeps that
// file's attributes), else with MoveFileExW; rename() would refuse to
// replace. Ctrl+C, Ctrl+Break and closing the console remove the temporary
// files and stop the encoders before the process ends.
#include <windows.h>

#include <mutex>

#include "platform/capture/output_file.h"
#include "platform/windows/wide_text.h"

namespace {

// Keeps a fixed table of up to 32 temporary output paths and up to 4 child process ids, all behind
// one mutex, so the console control handler can clean up from its own thread. begin or
// begin_scratch makes an empty, uniquely named temporary beside the target and records it in a
// slot. commit renames the temporary onto the target and frees the slot. discard deletes the
// temporary and frees the slot. output_child_started and output_child_ended keep the child table
// current, and output_files_remove_all terminates the children and then deletes every registered
// temporary.
constexpr int max_files = 32;
std::wstring slots[max_files];
bool slot_used[max_files] = {};

constexpr int max_children = 4;
// Zero marks a free entry; when all four are taken, output_child_started drops the new id without
// a word.
pid_t children[max_children] = {};

// The console's control handler runs on a thread of its own.
std::mutex& registry() {
    static std::mutex lock;
    return lock;
}

// Returns the slot index, or -1 when all 32 are taken. The wide path is stored so the handler can
// delete it without converting text.
int take_slot(const std::wstring& path) {
    const std::lock_guard<std::mutex> held(registry());
    for (int i = 0; i < max_files; ++i) {
        if (slot_used[i]) continue;
        slots[i] = path;
        slot_used[i] = true;
        return i;
    }
    return -1;
}

void free_slot(int slot) {
    const std::lock_guard<std::mutex> held(registry());
    // A slot of -1 (never taken) is accepted and ignored.
    if (slot >= 0) slot_used[slot] = false;
}

std::string extension_of(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // A dot at index 0 starts a hidden name, not an extension: "clip.mp4" gives ".mp4", ".profile"
    // gives "".
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

bool create_temporary(const std::string& beside, const std::string& label, std::string extension,
                      std::string& temporary, int& slot, std::string& error) {
    const size_t slash = beside.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
    const std::string name = beside.substr(slash == std::string::npos ? 0 : slash + 1);
    // For example, beside "out/clip.mp4", label "part" and process 4242 give
    // "out/.clip.mp4.part-4242-0.mp4". The name is cut to 100 characters and the extension to 16.
    const std::string stem =
        "." + name.substr(0, 100) + "." + label + "-" + std::to_string(GetCurrentProcessId()) + "-";
    if (extension.empty()) extension = extension_of(name).substr(0, 16);
    for (int n = 0;; ++n) {
        temporary = dir + stem + std::to_string(n) + extension;
        const std::wstring wide = widen(temporary);
        // CREATE_NEW fails when the name exists, so no two tries share a file. After number 1000
        // is also taken, the exists error falls through and is reported.
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && n < 1000) continue;
        if (file == INVALID_HANDLE_VALUE) {
            error = "cannot write " + beside + ": " + last_error_text();
            return false;
        }
        CloseHandle(file);
        slot = take_slot(wide);
        if (slot < 0) {
            // A temporary that cannot be registered could not be removed on Ctrl+C, so it is
            // deleted here.
            DeleteFileW(wide.c_str());
            error = "cannot write " + beside + ": too many files";
            return false;
        }
        return true;
    }
}

BOOL WINAPI on_console_control(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        output_files_remove_all();
        constexpr char message[] = "\ndemo-capture: stopped; the unfinished outputs were removed\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    }
    // The default handler then ends the process.
    return FALSE;
}

}  // namespace

bool OutputFile::begin(const std::string& path, std::string& error) {
    // Drops any earlier temporary first, so one object holds at most one slot.
    discard();
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Directories, devices and read-only files are refused before anything is written, rather than
    // failing at the final rename.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        error = "cannot write " + path + ": it is not a regular file";
        return false;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = "cannot write " + path + ": the file is read-only";
        return false;
    }
    if (!create_temporary(path, "part", "", temporary_, slot_, error)) return false;
    path_ = path;
    return true;
}

bool OutputFile::begin_scratch(const std::string& beside, const std::string& label, const std::string& extension,
                               std::string& error) {
    discard();
    if (!create_temporary(beside, label, extension, temporary_, slot_, error)) return false;
    // With an empty path, commit moves nothing: it deletes the temporary, sets an error and
    // returns false.
    path_.clear();
    return true;
}

bool OutputFile::commit(std::string& error) {
    // Nothing was begun, or it was already committed or discarded: false, and error is left as it
    // was.
    if (slot_ < 0) return false;
    const std::wstring from = widen(temporary_);
    const std::wstring to = widen(path_);
    bool moved = false;
    if (!path_.empty()) {
        // ReplaceFileW needs an existing target. If it fails, MoveFileExW still replaces the
        // target.
        if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
            moved = ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                 nullptr) != 0;
        if (!moved) moved = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!moved) {
        error = "cannot write " + path_ + ": " + last_error_text();
        DeleteFileW(from.c_str());
    }
    // The slot is freed on success too, because the temporary's name no longer exists after the
    // move.
    free_slot(slot_);
    slot_ = -1;
    return moved;
}

void OutputFile::discard() {
    if (slot_ < 0) return;
    DeleteFileW(widen(temporary_).c_str());
    free_slot(slot_);
    slot_ = -1;
}

void output_files_remove_on_signals() { SetConsoleCtrlHandler(on_console_control, TRUE); }

void output_files_remove_all() {
    // Children are terminated first, with up to 5 seconds' wait each, before their files are
    // deleted.
    const std::lock_guard<std::mutex> held(registry());
    for (pid_t& child : children) {
        if (child <= 0) continue;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(child))) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
        child = 0;
    }
    for (int i = 0; i < max_files; ++i) {
        if (!slot_used[i]) continue;
        DeleteFileW(slots[i].c_str());
        slot_used[i] = false;
    }
}

void output_child_started(pid_t child) {
    const std::lock_guard<std::mutex> held(registry());
    for (pid_t& slot : children) {
        if (slot == 0) {
            slot = child;
            return;
        }
    }
}

void output_child_ended(pid_t child) {
    const std::lock_guard<std::mutex> held(registry());
    // Every entry holding this id is cleared.
    for (pid_t& slot : children)
        if (slot == child) slot = 0;
}
