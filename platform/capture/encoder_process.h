// Starting ffmpeg (or ffprobe) and feeding it frames without taking its
// word: it is stopped when it makes no progress for the stall limit, and
// what it says on its standard error is passed on in bounded amounts, so a
// program that hangs or talks without end cannot hold the capture up.
//
// What is the same on every system (the stall limit, the watch on a write,
// the threads that read its messages and its answer, the wait for its end)
// is in encoder_watch.cpp. Each system gives the calls below the line:
// posix_spawnp, pipes and a process group on POSIX systems
// (encoder_process.cpp); CreateProcess and anonymous pipes on Windows
// (platform/windows/encoder_process_windows.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the program `name` is found on the PATH; empty when it is not there.
std::string find_program(const std::string& name);
// The encoder's threads when none are asked for: one a processor, 1 to 16.
int default_threads();

// How long ffmpeg may go without progress (taking no frame, its file not
// written to) before it is stopped: DEMO_FFMPEG_TIMEOUT seconds when that is a
// positive number, else 30.
std::chrono::milliseconds encoder_stall_limit();
// The limit as the messages give it: "30 s".
std::string encoder_stall_text();

struct EncoderWatch;  // the threads that watch one run (encoder_watch.cpp)

struct EncoderProcess {
    long id = -1;          // the process id; -1 when none runs
    intptr_t handle = -1;  // the process (Windows)
    intptr_t input = -1;   // the writing end of its standard input's pipe
    std::shared_ptr<EncoderWatch> watch;
    // Set when it was stopped for making no progress.
    bool stalled = false;
    // Its standard output once it has ended (the first 64 KB).
    std::string output;
    bool running() const { return id >= 0; }
};

// Runs the program args[0] ("ffmpeg" or "ffprobe", found on the PATH) with
// these arguments: its standard input a pipe whose writing end is kept in
// `process` when `with_input`, else empty; its standard output kept for
// `process.output`; its errors passed on to ours, 16 KB at most. False when
// it cannot be started.
bool start_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process);
// Writes all the bytes to its input; false when it stopped reading, or took
// nothing for the stall limit (it is then stopped and `stalled` set).
bool write_encoder_input(EncoderProcess& process, const uint8_t* data, size_t size);
// Closes its input: the encoder sees the end of the frames.
void close_encoder_input(EncoderProcess& process);
// Waits for it to end; true when it ended with status 0. It is stopped
// (`stalled` set, false returned) when for the stall limit the file
// `growing` has not been written to, or, when `growing` is empty, nothing new of the
// first 64 KB of its standard output has come.
bool wait_encoder(EncoderProcess& process, const std::string& growing = "");
// Stops it at once, with whatever it started, and reaps it.
void stop_encoder(EncoderProcess& process);

// ---- What each system provides to encoder_watch.cpp ----

// Starts the program as start_encoder says; `output` and `messages` get the
// reading ends of its standard output's and standard error's pipes.
bool spawn_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process, intptr_t& output,
                   intptr_t& messages);
// Reads what the pipe holds, waiting for something; 0 at its end or on an
// error.
size_t read_encoder_pipe(intptr_t pipe, char* buffer, size_t size);
void close_encoder_pipe(intptr_t pipe);
// Writes all the bytes to its input, waiting as long as it takes; false
// when the pipe is broken.
bool write_encoder_pipe(EncoderProcess& process, const uint8_t* data, size_t size);
// Waits up to `timeout_ms` for it to end; true when it has, with `ok` true
// for status 0. It is then reaped and `process.id` is -1.
bool reap_encoder(EncoderProcess& process, int timeout_ms, bool& ok);
// Ends it (and on POSIX systems every process it started) at once; does not
// reap it. Safe to call from another thread while a write waits.
void kill_encoder(long id, intptr_t handle);
// The size of a file in bytes; -1 when it cannot be read.
int64_t encoder_file_size(const std::string& path);
// A file's size and last write time together: it changes whenever the file
// is written (ffmpeg's last pass over an .mp4 moves its data in place,
// changing its time but not its size). 0 when it cannot be read.
uint64_t encoder_file_stamp(const std::string& path);
