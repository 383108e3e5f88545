// Starting ffmpeg on POSIX systems: found on the PATH, spawned with
// posix_spawnp, fed the frames through a pipe to its standard input.
#include "platform/capture/encoder_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/capture/output_file.h"

extern char** environ;

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

int default_threads() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return processors < 1 ? 1 : processors > 16 ? 16 : static_cast<int>(processors);
}

bool start_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process) {
    int fds[2] = {-1, -1};
    if (with_input) {
        if (pipe(fds) != 0) return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (with_input)
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (with_input) ::close(fds[0]);
    if (result != 0) {
        if (with_input) ::close(fds[1]);
        return false;
    }
    output_child_started(pid);
    process.id = pid;
    process.input = fds[1];
    return true;
}

bool write_encoder_input(EncoderProcess& process, const uint8_t* data, size_t size) {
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
    process.input = -1;
}

bool wait_encoder(EncoderProcess& process) {
    close_encoder_input(process);
    if (process.id < 0) return false;
    const pid_t pid = static_cast<pid_t>(process.id);
    process.id = -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            output_child_ended(pid);
            return false;
        }
    }
    output_child_ended(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
