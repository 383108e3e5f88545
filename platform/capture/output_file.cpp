// Outputs written under a temporary name and renamed into place when whole.
#include "platform/capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary files not yet committed, kept where a signal handler can
// read them without allocating: a path is written before its slot is marked
// used, and both happen with the cleanup signals blocked.
constexpr int max_files = 32;
constexpr size_t max_path = PATH_MAX;
struct Slot {
    volatile sig_atomic_t used;
    char path[max_path];
};
Slot slots[max_files];

constexpr int max_children = 4;
volatile sig_atomic_t children[max_children];

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the cleanup signals back while the registry changes.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : cleanup_signals) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

int take_slot(const std::string& path) {
    if (path.size() >= max_path) return -1;
    for (int i = 0; i < max_files; ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void free_slot(int slot) {
    if (slot >= 0) slots[slot].used = 0;
}

// The extension with its dot ("" when there is none), which a temporary
// name keeps.
std::string extension_of(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

// Creates a new empty file "DIR/.NAME.LABEL-PID-N.EXT" beside `beside` and
// records it in a slot. EXT is the extension of `beside` when `extension` is
// empty. The mode is that of `mode_from` when given.
bool create_temporary(const std::string& beside, const std::string& label, std::string extension,
                      const struct stat* mode_from, std::string& temporary, int& slot, std::string& error) {
    const size_t slash = beside.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
    const std::string name = beside.substr(slash == std::string::npos ? 0 : slash + 1);
    // Short enough for any file system's name limit.
    const std::string stem = "." + name.substr(0, 100) + "." + label + "-" + std::to_string(getpid()) + "-";
    if (extension.empty()) extension = extension_of(name).substr(0, 16);
    const SignalsHeld held;
    for (int n = 0;; ++n) {
        temporary = dir + stem + std::to_string(n) + extension;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST && n < 1000) continue;
        if (fd < 0) {
            error = "cannot write " + beside + ": " + std::strerror(errno);
            return false;
        }
        if (mode_from != nullptr) fchmod(fd, mode_from->st_mode & 07777);
        ::close(fd);
        slot = take_slot(temporary);
        if (slot < 0) {
            ::unlink(temporary.c_str());
            error = "cannot write " + beside + ": too many files or too long a name";
            return false;
        }
        return true;
    }
}

void on_cleanup_signal(int signal) {
    output_files_remove_all();
    constexpr char message[] = "\ndemo-capture: stopped by a signal; the unfinished outputs were removed\n";
    ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    // End by the signal itself, so that whoever started us sees it.
    ::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    _exit(128 + signal);
}

}  // namespace

bool OutputFile::begin(const std::string& path, std::string& error) {
    discard();
    // A link is followed: its target is the file replaced, as when writing
    // through it.
    std::string target = path;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        error = "cannot write " + path + ": it is not a regular file";
        return false;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!create_temporary(target, "part", "", exists ? &info : nullptr, temporary_, slot_, error)) return false;
    path_ = target;
    return true;
}

bool OutputFile::begin_scratch(const std::string& beside, const std::string& label, const std::string& extension,
                               std::string& error) {
    discard();
    if (!create_temporary(beside, label, extension, nullptr, temporary_, slot_, error)) return false;
    path_.clear();
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (slot_ < 0) return false;
    const SignalsHeld held;
    if (path_.empty() || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        ::unlink(temporary_.c_str());
        free_slot(slot_);
        slot_ = -1;
        return false;
    }
    free_slot(slot_);
    slot_ = -1;
    return true;
}

void OutputFile::discard() {
    if (slot_ < 0) return;
    const SignalsHeld held;
    ::unlink(temporary_.c_str());
    free_slot(slot_);
    slot_ = -1;
}

void output_files_remove_on_signals() {
    for (int signal : cleanup_signals) {
        struct sigaction action {};
        // A signal ignored when we were started (nohup, a background job)
        // stays ignored.
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = on_cleanup_signal;
        sigfillset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void output_files_remove_all() {
    for (int i = 0; i < max_children; ++i) {
        const pid_t child = children[i];
        if (child <= 0) continue;
        // Its process group too: an encoder runs in one of its own.
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        children[i] = 0;
    }
    for (Slot& slot : slots) {
        if (!slot.used) continue;
        ::unlink(slot.path);
        slot.used = 0;
    }
}

void output_child_started(pid_t child) {
    const SignalsHeld held;
    for (int i = 0; i < max_children; ++i) {
        if (children[i] == 0) {
            children[i] = child;
            return;
        }
    }
}

void output_child_ended(pid_t child) {
    const SignalsHeld held;
    for (int i = 0; i < max_children; ++i)
        if (children[i] == child) children[i] = 0;
}
