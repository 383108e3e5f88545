// Starts demo-capture as a child process with the controls a shell gives:
// default signal handling, an optional address-space limit, a signal sent
// once a condition holds, a time limit; reports how it ended and its peak
// memory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/tests/capture_run.h"

namespace capture_test {

struct ChildOptions {
    std::vector<std::string> words;        // after the program name
    rlim_t address_space = RLIM_INFINITY;  // bytes
    int signal = 0;                        // sent once `send_when` holds
    std::function<bool()> send_when;
    double time_limit_seconds = 300;
};

struct ChildEnd {
    bool exited = false;
    int status = -1;  // exit status, when it exited
    int signal = 0;   // the signal that ended it, otherwise
    bool signal_sent = false;
    bool timed_out = false;
    long peak_kib = 0;  // largest resident size
    std::string out, err;
};

inline ChildEnd run_capture_child(const ScratchDir& dir, const ChildOptions& options) {
    const std::string out_path = (dir / "child.out").string();
    const std::string err_path = (dir / "child.err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // A child of a test runner may inherit ignored signals; a user's
        // shell gives the defaults.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (options.address_space != RLIM_INFINITY) {
            const rlimit limit{options.address_space, options.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(DEMO_CAPTURE_PATH)};
        for (const std::string& word : options.words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildEnd end;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (options.signal != 0 && !end.signal_sent && options.send_when && options.send_when()) {
            kill(pid, options.signal);
            end.signal_sent = true;
        }
        if (!end.timed_out && seconds > options.time_limit_seconds) {
            kill(pid, SIGKILL);
            end.timed_out = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.peak_kib = usage.ru_maxrss;
    end.out = read_text(dir / "child.out");
    end.err = read_text(dir / "child.err");
    fs::remove(dir / "child.out");
    fs::remove(dir / "child.err");
    return end;
}

}  // namespace capture_test
