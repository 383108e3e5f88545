// The finished video is checked before it takes its name: ffmpeg's word
// that it finished is not enough (a broken or stand-in ffmpeg can exit 0
// having written nothing, or junk).
#pragma once

#include <cstdint>
#include <string>

struct ExpectedVideo {
    std::string video_codec;  // as ffprobe names it: "h264", "ffv1"
    uint64_t frames = 0;      // exactly this many video frames
    std::string audio_codec;  // "aac", "flac"
};

// Reads the file with ffprobe: one video stream of the codec with exactly
// the frames, and one sound stream of the codec with at least one packet.
// Without ffprobe on the PATH, says so on standard error and checks only
// that the file is not empty. False with what is wrong.
bool check_video(const std::string& path, const ExpectedVideo& expected, std::string& error);
