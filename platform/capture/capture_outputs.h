// Everything a capture writes: the WAV sound, the video through ffmpeg,
// the PNG frames and the sync log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/capture/capture_options.h"
#include "platform/capture/video_pipe.h"
#include "platform/capture/wav_file.h"

class CaptureOutputs {
public:
    CaptureOutputs() = default;
    CaptureOutputs(const CaptureOutputs&) = delete;
    CaptureOutputs& operator=(const CaptureOutputs&) = delete;
    ~CaptureOutputs();

    // Opens every output the options ask for; false with a message, and
    // nothing left behind, when one cannot be written.
    bool open(const CaptureOptions& options, std::string& error);
    // Interleaved stereo 16-bit samples.
    void write_audio(const int16_t* samples, size_t frames);
    void log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t pattern, uint32_t row,
                  uint32_t channel, uint32_t value);
    // One display frame: colour indices and the DAC's 6-bit components.
    bool write_frame(uint64_t index, const uint8_t* pixels, const uint8_t dac[768], std::string& error);
    // Completes every file; false with a message when one failed.
    bool finish(std::string& error);
    // Removes what was written, after a failure.
    void abandon();

private:
    CaptureOptions options_;
    WavFile wav_;
    std::string wav_path_;
    bool wav_is_temporary_ = false;
    VideoPipe video_;
    bool video_open_ = false;
    std::FILE* syncs_ = nullptr;
    bool syncs_failed_ = false;
    std::vector<std::string> created_;  // files to remove after a failure
};
