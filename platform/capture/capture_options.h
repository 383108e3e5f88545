// The command line of demo-capture: options first, then the demo's own
// argument, passed on as the demo gets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How hard the video encoder works: the time a frame takes against the
// file's size and faithfulness; or the lossless master, the 320x200 frames
// exactly.
enum class VideoQuality { draft, normal, best, lossless };

struct CaptureOptions {
    std::string video;       // video and audio through ffmpeg
    std::string wav;         // audio alone, 16-bit PCM
    std::string frames;      // directory for one indexed PNG per display frame
    bool has_range = false;  // every output covers only frames first..last
    uint64_t range_first = 0;
    uint64_t range_last = 0;
    std::string syncs;  // CSV of every sync callback
    VideoQuality quality = VideoQuality::normal;
    int scale = 1;          // --size: 1 for 1600x1200, 2 for 3200x2400
    bool has_size = false;  // --size was given
    int fps = 0;            // the video's frames a second; 0: the display's own
    int threads = 0;          // encoder threads; 0: one a processor, up to 16
    uint8_t seed = 0;         // the byte port 0x40 gives
    uint64_t max_frames = 0;  // 0: no limit; else Esc is down from this frame on
    std::string dir;          // the show's files; empty: see default_show_folder
    int rate = 0;             // audio sample frames per second; 0 until read, then
                              // 48000 with --video (the rate of video), else 44100
    bool gentle_flashes = false;  // every flash softened, as the set-up's choice
    bool help = false;
    bool version = false;
    std::vector<std::string> demo_args;  // the words after the options
};

// Reads the words after the program name. False with a message on bad use;
// the checks that need the file system come later.
bool parse_capture_options(const std::vector<std::string>& words, CaptureOptions& options, std::string& error);

extern const char* const capture_usage;
