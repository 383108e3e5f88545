// The video output: display frames turned into Y'CbCr planes at 1600x1200
// or 3200x2400 (each pixel a 5x6 or 10x12 block, the 4:3 shape of the
// original display) and piped raw to an ffmpeg process that encodes them
// with x264, at 125875/1796 frames per second or the --fps rate; or, for
// the lossless master, the 320x200 frames as RGB encoded with FFV1. When
// the show ends, a second ffmpeg run muxes that video with the finished WAV
// sound, and ffprobe checks the result before it takes its name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_options.h"
#include "platform/capture/encoder_process.h"
#include "platform/capture/output_file.h"
#include "platform/capture/video_planes.h"

class VideoPipe {
public:
    VideoPipe() = default;
    VideoPipe(const VideoPipe&) = delete;
    VideoPipe& operator=(const VideoPipe&) = delete;
    ~VideoPipe();

    // Checks the container against the options and starts the encoder for
    // options.video with options.threads threads (0: one a processor);
    // false with a message.
    bool open(const CaptureOptions& options, std::string& error);
    // One 320x200 frame of colour indices and its 768-byte 8-bit palette.
    bool write_frame(const uint8_t* pixels, const uint8_t palette_rgb[768]);
    // Ends the encoder, then muxes its video with the WAV file into the
    // output's temporary file. False with a message when either ffmpeg run
    // fails.
    bool finish(const std::string& wav_path, std::string& error);
    // The finished video waits to take its name.
    bool pending() const { return output_.active() && !encoder_.running() && !part_.active(); }
    // Gives the finished video its name.
    bool commit(std::string& error) { return output_.commit(error); }
    // Stops the encoder and removes what it wrote.
    void abandon();
    uint64_t frames() const { return frames_; }
    // Whether ffmpeg was stopped for taking no frame.
    bool stalled() const { return encoder_.stalled; }

private:
    OutputFile output_;  // the video with its sound
    OutputFile part_;    // the video alone, until muxed
    std::string audio_codec_;
    bool mov_family_ = false;
    int fps_ = 0;  // 0: the display's own rate
    bool lossless_ = false;
    EncoderProcess encoder_;
    bool failed_ = false;
    uint64_t frames_ = 0;
    std::unique_ptr<VideoPlanes> planes_;
    // The last frame sent: a frame that repeats it is sent again as it is.
    std::vector<uint8_t> last_pixels_;
    uint8_t last_palette_[768] = {};
};
