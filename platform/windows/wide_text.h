// UTF-8, as the program keeps its text and paths, to and from the UTF-16 of
// Windows' wide-character calls.
#pragma once

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// Windows' own wording of the last error of the calling thread (GetLastError),
// without its line break.
std::string last_error_text();
