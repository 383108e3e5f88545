// Running a program as a user would, for the tests.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

// A failed pipe returns the default result: status -1, not exited, no output.
ChildResult run_child(const ChildRun& run) {
    ChildResult result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        // Exit codes 126 and 127 follow the shell's for a directory that cannot be entered and a
        // program that cannot be run.
        if (chdir(run.directory.c_str()) != 0) _exit(126);
        for (const auto& name : run.unset_environment) unsetenv(name.c_str());
        for (const auto& [name, value] : run.set_environment) setenv(name.c_str(), value.c_str(), 1);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        // Once these close, the child's output reaches the pipe only through its standard output
        // and standard error.
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Without closing its own write end, the parent would never see end-of-file.
    close(pipe_ends[1]);
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    bool interrupted = false;
    pollfd output{pipe_ends[0], POLLIN, 0};
    for (;;) {
        if (!interrupted && run.interrupt_after_seconds >= 0 && seconds() >= run.interrupt_after_seconds) {
            interrupted = true;
            siginfo_t info{};
            // WNOWAIT checks whether the child has already exited without reaping it; si_pid stays
            // 0 while it still runs.
            waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            result.ran_until_interrupt = info.si_pid == 0;
            kill(pid, SIGINT);
        }
        if (!result.timed_out && seconds() >= run.kill_after_seconds) {
            result.timed_out = true;
            kill(pid, SIGKILL);
        }
        // The 20 ms poll timeout keeps the interrupt and kill deadlines checked while the child
        // writes nothing; a read of 0 is end-of-file and ends the loop.
        if (poll(&output, 1, 20) > 0) {
            char chunk[4096];
            const ssize_t count = read(pipe_ends[0], chunk, sizeof chunk);
            if (count <= 0) break;
            result.output.append(chunk, static_cast<size_t>(count));
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    // A signal gives its negative number, so SIGKILL after a timeout gives -9.
    result.status = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}
