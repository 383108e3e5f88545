// A file the capture writes appears under its final name only once it is
// complete: it is written under a temporary name in the same folder and
// renamed into place (atomic on one file system), so a file that existed
// before the run is replaced only by a whole new one. Temporary files that
// are still open when the run fails, or when it is stopped by SIGINT,
// SIGTERM or SIGHUP, are removed, and the encoder processes writing them are
// stopped first.
#pragma once

#include <sys/types.h>

#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // Creates an empty temporary file beside `path`, its name ending in the
    // same extension (ffmpeg picks the container by it). False with a
    // message when `path` could not be written: its folder is missing or not
    // writable, or it names something other than a regular file, or a file
    // that is not writable. Nothing is changed under `path` itself.
    bool begin(const std::string& path, std::string& error);
    // A temporary file beside `beside` for work in progress (a part the
    // encoder combines later), its name ending in `extension` ("": that of
    // `beside`): never committed, always removed.
    bool begin_scratch(const std::string& beside, const std::string& label, const std::string& extension,
                       std::string& error);
    bool active() const { return slot_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& temporary() const { return temporary_; }
    // Renames the finished temporary file to the final name. False with a
    // message (and the temporary file removed) when that fails.
    bool commit(std::string& error);
    // Removes the temporary file.
    void discard();

private:
    std::string path_;
    std::string temporary_;
    int slot_ = -1;
};

// Installs the handlers that remove every temporary file on SIGINT, SIGTERM
// and SIGHUP before the process ends by the signal.
void output_files_remove_on_signals();
// Removes every temporary file still waiting to be committed, after
// stopping the child processes writing them; safe in a signal handler.
void output_files_remove_all();
// A child process (an encoder) that writes temporary files: killed before
// they are removed.
void output_child_started(pid_t child);
void output_child_ended(pid_t child);
