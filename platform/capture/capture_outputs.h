// Everything a capture writes: the WAV sound, the video through ffmpeg,
// the PNG frames and the sync log. Each file is written under a temporary
// name and appears under its own only when complete (see output_file.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/capture/capture_options.h"
#include "platform/capture/output_file.h"
#include "platform/capture/video_pipe.h"
#include "platform/capture/wav_file.h"

class CaptureOutputs {
public:
    CaptureOutputs() = default;
    CaptureOutputs(const CaptureOutputs&) = delete;
    CaptureOutputs& operator=(const CaptureOutputs&) = delete;
    ~CaptureOutputs();

    // Opens every output the options ask for; false with a message, and
    // nothing left behind or changed, when one cannot be written.
    bool open(const CaptureOptions& options, std::string& error);
    // Interleaved stereo 16-bit samples, the sound of display frame `index`.
    void write_audio(uint64_t index, const int16_t* samples, size_t frames);
    void log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t pattern, uint32_t row, uint32_t channel,
                  uint32_t value);
    // One display frame: colour indices and the DAC's 6-bit components.
    // False with a message when this or an earlier write failed.
    bool write_frame(uint64_t index, const uint8_t* pixels, const uint8_t dac[768], std::string& error);
    // Completes every file and moves it into place; false with a message
    // when one failed, and then no file is moved. Says on standard error
    // when --range asked for frames the show did not reach.
    bool finish(std::string& error);
    // Removes what was written, after a failure. PNG frames already in
    // place stay; they are whole.
    void abandon();

private:
    // Whether display frame `index` is in the --range (or there is none).
    bool in_range(uint64_t index) const;
    bool write_png(uint64_t index, const uint8_t* pixels, const uint8_t palette[768], std::string& error);
    void report_frame_range() const;

    CaptureOptions options_;
    WavFile wav_;
    OutputFile wav_file_;  // --wav, or the video's sound until it is muxed
    VideoPipe video_;
    bool video_open_ = false;
    OutputFile syncs_file_;
    std::FILE* syncs_ = nullptr;
    int syncs_errno_ = 0;  // the first failed write's error
    bool made_frames_dir_ = false;
    uint64_t frames_seen_ = 0;   // display frames the show ended
    uint64_t range_frames_ = 0;  // display frames within the --range
    uint64_t first_in_range_ = 0, last_in_range_ = 0;
};
