// What ffprobe and ffmpeg find in a video demo-capture wrote: a stream's
// properties, its frames and its sound, decoded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/capture/tests/capture_run.h"

namespace capture_test {

// Everything a shell command writes on its standard output.
inline std::string command_output(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// What ffprobe says about one entry of a stream.
inline std::string probe(const fs::path& file, const std::string& stream, const std::string& entry,
                         const std::string& extra = "") {
    std::string out = command_output("ffprobe -v error " + extra + " -select_streams " + stream +
                                     " -show_entries stream=" + entry + " -of default=nw=1:nk=1 " + quoted(file));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Sample frames of the file's sound, decoded at `rate`.
inline uint64_t decoded_sound_frames(const fs::path& file, uint64_t rate) {
    const std::string out = command_output("ffmpeg -v error -i " + quoted(file) + " -map 0:a -f s16le -ac 2 -ar " +
                                           std::to_string(rate) + " - | wc -c");
    return std::strtoull(out.c_str(), nullptr, 10) / 4;
}

// The video's frames decoded to raw `pixel_format` (e.g. rgb24, or
// yuv420p as coded), one string of `frame_bytes` each.
inline std::vector<std::string> decoded_frames(const fs::path& file, const std::string& pixel_format,
                                               size_t frame_bytes) {
    const std::string raw = command_output("ffmpeg -v error -i " + quoted(file) +
                                           " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " + pixel_format +
                                           " -");
    std::vector<std::string> frames;
    for (size_t at = 0; at + frame_bytes <= raw.size(); at += frame_bytes) frames.push_back(raw.substr(at, frame_bytes));
    if (raw.size() % frame_bytes != 0) ADD_FAILURE() << "a part frame at the end of " << file;
    return frames;
}

}  // namespace capture_test
