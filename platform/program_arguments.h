// The program's command line as UTF-8 words, whatever the system's own code
// page: on Windows read again from the wide-character command line
// (windows/program_arguments_windows.cpp), elsewhere argv as it is
// (program_arguments.cpp).
#pragma once

#include <string>
#include <vector>

// The words after the program's name.
std::vector<std::string> program_arguments(int argc, char** argv);
