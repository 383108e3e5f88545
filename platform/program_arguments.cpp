// The command line on POSIX systems: argv, already UTF-8.
#include "platform/program_arguments.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}
