// Checks that the outputs a capture is asked for leave the show's own files
// alone and do not overwrite one another.
#pragma once

#include <string>

#include "platform/capture/capture_options.h"

// False with a message when an output (--video, --wav, --syncs, or the
// --frames directory) is one of the show's files in `show_dir`, or when two
// outputs are the same file. Files that exist are compared by device and
// inode (so links are seen through), others by their full path.
bool check_output_paths(const CaptureOptions& options, const std::string& show_dir, std::string& error);
