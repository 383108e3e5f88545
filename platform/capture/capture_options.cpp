// Parsing demo-capture's command line, and its --help text.
#include "platform/capture/capture_options.h"

#include <charconv>

const char* const capture_usage =
    "Usage: demo-capture [options] [--] [ARG]\n"
    "Renders the show offline on a virtual 70.086 Hz display clock.\n"
    "ARG is the demo's own argument: none for one cycle, a count, or -loop.\n"
    "  --video FILE        video with sound through ffmpeg (.mp4, .mov, .m4v or .mkv)\n"
    "  --wav FILE          the sound alone, 16-bit PCM stereo\n"
    "  --frames DIR        every display frame as DIR/frame-NNNNNN.png (indexed colour)\n"
    "  --range FIRST:LAST  only display frames FIRST to LAST in every output: a clip of the\n"
    "                      show, its sound from the first sample of frame FIRST\n"
    "  --syncs FILE        CSV of every music sync delivered to the show\n"
    "  --quality Q         the video's encoding; processor time and size for the show's\n"
    "                      first 1000 frames (14.3 s), measured on two cores:\n"
    "                        draft   10.6 s, 21 MB (x264 ultrafast, CRF 23)\n"
    "                        normal  11.3 s, 23 MB (the default; ultrafast with CABAC and\n"
    "                                B-frames, CRF 17; as faithful as the old veryfast CRF 18)\n"
    "                        best    25.8 s, 15 MB (veryfast, tuned for animation, CRF 15)\n"
    "                        lossless  the 320x200 frames exactly (FFV1, .mkv only), each\n"
    "                                pixel tagged 5:6 so that players show 4:3; FLAC sound\n"
    "  --size WxH          the lossy video's size: 1600x1200 (the default, each pixel\n"
    "                      5x6) or 3200x2400 (each pixel 10x12, so that every 4:2:0\n"
    "                      colour sample lies inside one pixel: no colour bleeds)\n"
    "  --fps N             the video's frame rate, 1-70: each frame shows the display\n"
    "                      frame showing at its instant (60 drops about one in seven,\n"
    "                      evenly); default the display's own 70.086\n"
    "  --threads N         encoder threads (1-16, default one a processor); the video's\n"
    "                      bytes depend on N and nothing else of the machine\n"
    "  --seed N            the timer byte the show seeds its random numbers with (0-255, default 0)\n"
    "  --max-frames N      press Esc at display frame N\n"
    "  --dir DIR           directory holding the show's files; without it, the current\n"
    "                      directory when it holds any of them, else the installed\n"
    "                      ones (../share/vexalune from this program's directory)\n"
    "  --rate N            sound sample rate in Hz (8000-48000); the music is mixed at\n"
    "                      this rate; default 48000 with --video, else 44100\n"
    "  --gentle-flashes    soften every flash to a brief brightening, as the set-up\n"
    "                      screen's \"Flashes: Gentler\" does\n"
    "  --help              this text\n"
    "  --version           the version number\n";

namespace {

// from_chars for an unsigned type takes only digits, so "-1", "+1", " 1", "12x" and values above
// 2^64-1 all fail; leading zeros pass ("070" reads as 70).
bool read_number(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc{} && result.ptr == end;
}

// Splits at the first colon. "5:5" is one frame, while "5:3", "5:", ":5" and "5" are refused.
bool read_range(const std::string& text, uint64_t& first, uint64_t& last) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && read_number(text.substr(0, colon), first) &&
           read_number(text.substr(colon + 1), last) && first <= last;
}

// A word the demo reads as its argument rather than a mistyped option:
// "-loop" and numbers, signed or not.
bool is_demo_word(const std::string& word) {
    // "3" and "-" (too short to be an option) count as demo words, and so does "-7" because of its
    // digit; "-h" does not, so it is reported as an unknown option.
    if (word.size() < 2 || word[0] != '-') return true;
    if (word == "-loop") return true;
    return word[1] >= '0' && word[1] <= '9';
}

}  // namespace

// Options are read until "--" or the first demo word. Everything from that point, options
// included, goes to the demo, so `3 --wav x` gives the demo "3", "--wav", "x". When an option is
// repeated, the last one wins.
bool parse_capture_options(const std::vector<std::string>& words, CaptureOptions& options, std::string& error) {
    size_t i = 0;
    for (; i < words.size(); ++i) {
        std::string word = words[i];
        if (word == "--") {
            ++i;
            break;
        }
        // Only words starting with "--" are options; any other single-dash word is an error unless
        // is_demo_word accepts it.
        if (word.rfind("--", 0) != 0) {
            if (is_demo_word(word)) break;
            error = "unknown option " + word;
            return false;
        }
        std::string value;
        bool has_value = false;
        // "--name=value" is split at the first '=', so the value itself may contain '=' (for
        // example --wav=a=b.wav gives "a=b.wav").
        if (const size_t equals = word.find('='); equals != std::string::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
            has_value = true;
        }
        if (word == "--help") {
            options.help = true;
            continue;
        }
        if (word == "--version") {
            options.version = true;
            continue;
        }
        if (word == "--gentle-flashes") {
            if (has_value) {
                error = "--gentle-flashes takes no value";
                return false;
            }
            options.gentle_flashes = true;
            continue;
        }
        const bool known = word == "--video" || word == "--wav" || word == "--frames" || word == "--range" ||
                           word == "--syncs" || word == "--seed" || word == "--max-frames" || word == "--dir" ||
                           word == "--rate" || word == "--quality" || word == "--threads" || word == "--size" ||
                           word == "--fps";
        if (!known) {
            error = "unknown option " + word;
            return false;
        }
        // The next word is taken as the value even when it looks like an option: "--wav --video"
        // makes the WAV file "--video".
        if (!has_value) {
            if (i + 1 >= words.size()) {
                error = word + " needs a value";
                return false;
            }
            value = words[++i];
        }
        // Catches "--wav=" and an empty word given as the value.
        if (value.empty()) {
            error = word + " needs a value";
            return false;
        }
        uint64_t number = 0;
        if (word == "--video") {
            options.video = value;
        } else if (word == "--wav") {
            options.wav = value;
        } else if (word == "--frames") {
            options.frames = value;
        } else if (word == "--syncs") {
            options.syncs = value;
        } else if (word == "--dir") {
            options.dir = value;
        } else if (word == "--range") {
            if (!read_range(value, options.range_first, options.range_last)) {
                error = "--range wants FIRST:LAST with FIRST <= LAST, got " + value;
                return false;
            }
            options.has_range = true;
        } else if (word == "--seed") {
            // The range is checked before narrowing, so the uint8_t cast cannot truncate.
            if (!read_number(value, number) || number > 255) {
                error = "--seed wants a number from 0 to 255, got " + value;
                return false;
            }
            options.seed = static_cast<uint8_t>(number);
        } else if (word == "--max-frames") {
            // 0 is refused because max_frames uses 0 internally to mean no limit.
            if (!read_number(value, number) || number == 0) {
                error = "--max-frames wants a number of frames of 1 or more, got " + value;
                return false;
            }
            options.max_frames = number;
        } else if (word == "--quality") {
            if (value == "draft") {
                options.quality = VideoQuality::draft;
            } else if (value == "normal") {
                options.quality = VideoQuality::normal;
            } else if (value == "best") {
                options.quality = VideoQuality::best;
            } else if (value == "lossless") {
                options.quality = VideoQuality::lossless;
            } else {
                error = "--quality wants draft, normal, best or lossless, got " + value;
                return false;
            }
        } else if (word == "--size") {
            if (value == "1600x1200") {
                options.scale = 1;
            } else if (value == "3200x2400") {
                options.scale = 2;
            } else {
                error = "--size wants 1600x1200 or 3200x2400, got " + value;
                return false;
            }
            // has_size records that --size was given at all, so a lossless run is refused even
            // when the size given is the default 1600x1200.
            options.has_size = true;
        } else if (word == "--fps") {
            if (!read_number(value, number) || number < 1 || number > 70) {
                error = "--fps wants a whole frame rate from 1 to 70, got " + value;
                return false;
            }
            options.fps = static_cast<int>(number);
        } else if (word == "--threads") {
            if (!read_number(value, number) || number < 1 || number > 16) {
                error = "--threads wants a number from 1 to 16, got " + value;
                return false;
            }
            options.threads = static_cast<int>(number);
        } else if (word == "--rate") {
            if (!read_number(value, number) || number < 8000 || number > 48000) {
                error = "--rate wants a sample rate from 8000 to 48000, got " + value;
                return false;
            }
            options.rate = static_cast<int>(number);
        }
    }
    // i is words.size() when the loop ran to the end, which leaves demo_args empty.
    options.demo_args.assign(words.begin() + static_cast<long>(i), words.end());
    // The check runs after the loop, so it catches the clash whatever order the two options came
    // in.
    if (options.quality == VideoQuality::lossless && options.has_size) {
        error = "--size is for the lossy videos: the lossless master keeps the 320x200 frames";
        return false;
    }
    // A --rate that was given is at least 8000 after validation, so 0 here can only mean it was
    // not given.
    if (options.rate == 0) options.rate = options.video.empty() ? 44100 : 48000;
    return true;
}
