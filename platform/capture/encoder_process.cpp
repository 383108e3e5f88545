// Starting ffmpeg on POSIX systems: found on the PATH, spawned with
// posix_spawnp in a process group of its own, fed the frames through a pipe
// to its standard input, its standard output and errors read through pipes.
#include "platform/capture/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/capture/output_file.h"

// Passed to posix_spawnp, so the child gets this process's environment.
extern char** environ;

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH, only /usr/bin and /bin are searched.
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry means the current directory: "/usr/bin::/opt" is searched as /usr/bin, .,
        // /opt, and a trailing colon adds . as well, since the loop runs while start <= size.
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info;
        // Only a regular file that this process may execute counts.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

int default_threads() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // A sysconf error (-1) gives 1; 32 processors give 16.
    return processors < 1 ? 1 : processors > 16 ? 16 : static_cast<int>(processors);
}

namespace {

// Entries still at -1 are skipped, so this also works on pairs that were never opened.
void close_pair(int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) ::close(fds[i]);
}

}  // namespace

bool spawn_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process, intptr_t& output,
                   intptr_t& messages) {
    // Every end is closed on exec; the child gets its own as 0, 1 and 2.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // When there is no input, in stays {-1, -1}; a failure closes whatever was already opened.
    if ((with_input && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        close_pair(in);
        close_pair(out);
        close_pair(err);
        return false;
    }
    std::vector<char*> argv;
    // argv points into args, which outlives the spawn call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (with_input)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // A process group of its own, so that stopping it stops whatever it
    // started too (a script's children hold its pipes open).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid its group id, which kill_encoder then targets.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends; otherwise keeping out[1] or err[1] open would stop the
    // readers from ever seeing the end of the pipe.
    if (with_input) ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (result != 0) {
        if (with_input) ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    // Registered so that a cleanup signal kills and reaps it.
    output_child_started(pid);
    process.id = pid;
    process.input = with_input ? in[1] : -1;
    output = out[0];
    messages = err[0];
    return true;
}

size_t read_encoder_pipe(intptr_t pipe, char* buffer, size_t size) {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(pipe), buffer, size);
        // Interrupted reads are retried; end of pipe and errors both give 0.
        if (count < 0 && errno == EINTR) continue;
        return count > 0 ? static_cast<size_t>(count) : 0;
    }
}

void close_encoder_pipe(intptr_t pipe) {
    if (pipe >= 0) ::close(static_cast<int>(pipe));
}

// Loops over partial writes; a write taking nothing or failing ends it with false.
bool write_encoder_pipe(EncoderProcess& process, const uint8_t* data, size_t size) {
    if (process.input < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(process.input), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void close_encoder_input(EncoderProcess& process) {
    if (process.input >= 0) ::close(static_cast<int>(process.input));
    // Set to -1 so that a second call closes nothing.
    process.input = -1;
}

bool reap_encoder(EncoderProcess& process, int timeout_ms, bool& ok) {
    if (process.id < 0) return true;
    const pid_t pid = static_cast<pid_t>(process.id);
    int status = 0;
    for (int waited = 0;; waited += 10) {
        // A negative timeout blocks in waitpid; otherwise it polls every 10 ms: with 100 it polls
        // 11 times, at 0 to 100 ms of waiting, before returning false.
        const pid_t done = waitpid(pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        // A waitpid error other than EINTR also counts as ended.
        if (done == pid || done < 0) break;
        if (waited >= timeout_ms) return false;
        usleep(10000);
    }
    // Removed from the signal-cleanup registry once it has been reaped.
    output_child_ended(pid);
    process.id = -1;
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return true;
}

void kill_encoder(long id, intptr_t) {
    // The negative pid kills the whole process group, then the process itself; the handle is
    // unused here.
    if (id <= 0) return;
    ::kill(-static_cast<pid_t>(id), SIGKILL);
    ::kill(static_cast<pid_t>(id), SIGKILL);
}

int64_t encoder_file_size(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

uint64_t encoder_file_stamp(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 0;
    const uint64_t nanoseconds =
        static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
    // Multiplying the time by 31 and adding the size changes the stamp on a rewrite that keeps the
    // size; the +1 keeps a readable file from stamping 0, the value used for an unreadable one.
    return nanoseconds * 31u + static_cast<uint64_t>(info.st_size) + 1u;
}
