// Runs a program as the user would from a shell, for tests: in a chosen
// directory, with some environment variables set or removed, nothing on
// standard input, and optionally a Ctrl+C (SIGINT) after a while.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
    std::vector<std::string> arguments;  // the program first
    std::string directory = ".";
    std::vector<std::pair<std::string, std::string>> set_environment;
    std::vector<std::string> unset_environment;
    double interrupt_after_seconds = -1;  // < 0: never
    double kill_after_seconds = 60;
};

struct ChildResult {
    int status = -1;      // exit status when it exited
    bool exited = false;  // false: killed by a signal (or by the timeout)
    bool timed_out = false;
    bool ran_until_interrupt = false;  // still running when SIGINT was sent
    std::string output;                // standard output and standard error together
};

ChildResult run_child(const ChildRun& run);
