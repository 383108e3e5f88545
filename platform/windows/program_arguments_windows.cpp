// The command line on Windows, read again from the wide-character command
// line so that words outside the system's code page arrive whole.
#include <windows.h>
#include <shellapi.h>

#include "platform/program_arguments.h"
#include "platform/windows/wide_text.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(narrow(words[i]));
    LocalFree(words);
    return result;
}
