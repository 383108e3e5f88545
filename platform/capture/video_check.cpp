// Checking a finished video with ffprobe.
#include "platform/capture/video_check.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/capture/encoder_process.h"

namespace {

// One line a stream with these fields, in ffprobe's order: its codec, its
// type and the packets read from it (one packet a frame).
const std::vector<std::string> probe_words = {
    "ffprobe", "-v",     "error", "-count_packets", "-show_entries", "stream=codec_name,codec_type,nb_read_packets",
    "-of",     "csv=p=0"};

struct StreamLine {
    std::string codec, type, packets;
};

// Each line's first field is the codec, its last the packet count, and whatever lies between the
// first and last comma the type: "h264,video,1200" gives h264, video and "1200". Trailing carriage
// returns and commas are stripped first, so that the last field is the count.
std::vector<StreamLine> parse_streams(const std::string& output) {
    std::vector<StreamLine> streams;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ',')) line.pop_back();
        const size_t first = line.find(',');
        const size_t last = line.rfind(',');
        // Lines with fewer than two commas, blank ones among them, are skipped.
        if (first == std::string::npos || last == first) continue;
        streams.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
    }
    return streams;
}

}  // namespace

bool check_video(const std::string& path, const ExpectedVideo& expected, std::string& error) {
    const std::string wanted = expected.video_codec + " video with " + std::to_string(expected.frames) +
                               " frames and " + expected.audio_codec + " sound";
    // Without ffprobe, the only check left is that the file holds at least one byte.
    if (find_program("ffprobe").empty()) {
        std::fputs(
            "demo-capture: ffprobe is not on the PATH (it comes with ffmpeg): the video is checked only "
            "for not being empty\n",
            stderr);
        if (encoder_file_size(path) > 0) return true;
        error = "ffmpeg said it finished, but the video it wrote is empty";
        return false;
    }
    std::vector<std::string> words = probe_words;
    words.push_back(path);
    EncoderProcess probe;
    if (!start_encoder(words, false, probe)) {
        error = "cannot start ffprobe to check the video";
        return false;
    }
    // A stalled ffprobe and one that failed on the file get different messages; both make the
    // check fail.
    if (!wait_encoder(probe)) {
        error = probe.stalled
                    ? "ffprobe made no progress checking the video"
                    : "ffmpeg said it finished, but its file is not a video ffprobe can read (" + wanted + " wanted)";
        return false;
    }
    int videos = 0, sounds = 0, others = 0;
    std::string found;
    // Every stream is listed in `found` for the error message, whichever way it is counted.
    for (const StreamLine& stream : parse_streams(probe.output)) {
        found +=
            (found.empty() ? "" : ", ") + stream.codec + " " + stream.type + " with " + stream.packets + " packets";
        // Packet counts are compared as text, so "1200" matches only frames = 1200. A video stream
        // of another codec or count lands in `others`. So does a sound stream with no packets.
        if (stream.type == "video" && stream.codec == expected.video_codec &&
            stream.packets == std::to_string(expected.frames))
            ++videos;
        else if (stream.type == "audio" && stream.codec == expected.audio_codec && !stream.packets.empty() &&
                 stream.packets != "0")
            ++sounds;
        else
            ++others;
    }
    // Exactly one matching video and one matching sound stream, and nothing else, passes. A second
    // sound stream makes `sounds` 2 and fails.
    if (videos == 1 && sounds == 1 && others == 0) return true;
    error = "ffmpeg said it finished, but its file is not the video asked for (" + wanted + "); it holds " +
            (found.empty() ? "no stream" : found);
    return false;
}
