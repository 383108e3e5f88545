// Where demo-capture reads the show's files when no --dir is given.
#pragma once

#include <cstddef>
#include <string>

#include "vexalune_version.h"

// The files the show reads from its folder.
constexpr size_t show_file_count = VEXALUNE_SHOW_FILE_COUNT;
extern const char* const show_file_names[show_file_count];

// The current folder when it holds any of the show's files; else the folder
// the files are installed in beside the program (PREFIX/share/vexalune for
// PREFIX/bin/demo-capture) when there is one; else the current folder again,
// where the show reports what it misses. An empty result means the current
// folder.
std::string default_show_folder();
