// Starting ffmpeg and feeding it frames: posix_spawnp and a pipe on POSIX
// systems (encoder_process.cpp), CreateProcess and an anonymous pipe on
// Windows (platform/windows/encoder_process_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the program `name` is found on the PATH; empty when it is not there.
std::string find_program(const std::string& name);
// The encoder's threads when none are asked for: one a processor, 1 to 16.
int default_threads();

struct EncoderProcess {
    long id = -1;          // the process id; -1 when none runs
    intptr_t handle = -1;  // the process (Windows)
    intptr_t input = -1;   // the writing end of its standard input's pipe
    bool running() const { return id >= 0; }
};

// Runs ffmpeg (found on the PATH) with these arguments, args[0] being its
// name: its standard input a pipe whose writing end is kept in `process`
// when `with_input`, else empty; its output discarded, its errors on ours.
// False when it cannot be started.
bool start_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process);
// Writes all the bytes to its input; false when it stopped reading.
bool write_encoder_input(EncoderProcess& process, const uint8_t* data, size_t size);
// Closes its input: the encoder sees the end of the frames.
void close_encoder_input(EncoderProcess& process);
// Waits for it to end; true when it ended with status 0.
bool wait_encoder(EncoderProcess& process);
