// A 16-bit PCM WAV file written as the sound is made; the sizes in its
// header are filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
public:
    WavFile() = default;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;
    ~WavFile();

    bool open(const std::string& path, int rate, int channels);
    bool is_open() const { return file_ != nullptr; }
    // Interleaved samples, `frames` frames of `channels` samples each.
    void write(const int16_t* samples, size_t frames);
    // Writes the final sizes and closes; false if any write failed.
    bool close();
    // A write failed; errno of the first failure (0 when not known).
    bool failed() const { return failed_; }
    int error_number() const { return errno_; }

private:
    std::FILE* file_ = nullptr;
    int rate_ = 44100;
    int channels_ = 2;
    uint64_t data_bytes_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};
