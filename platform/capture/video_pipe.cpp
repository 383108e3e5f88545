#include "platform/capture/video_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr int source_width = 320;
constexpr int source_height = 200;
constexpr int scale_x = 5;
constexpr int scale_y = 6;
constexpr int out_width = source_width * scale_x;
constexpr int out_height = source_height * scale_y;
const char* const frame_rate = "125875/1796";
// Mov-family files keep each frame's time exactly with this time scale:
// one frame is 1796 ticks.
const char* const time_scale = "125875";
// The display's colours are sRGB, whose primaries are those of BT.709: the
// video says so and converts with that matrix.
const char* const colour_conversion = "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int";
// Frames go down the pipe at the display's own 320x200; ffmpeg repeats each
// pixel 5 times across and 6 times down (exact for whole factors) before the
// colour conversion, so the pipe carries 30 times less.
const std::string upscale_then_convert =
    "scale=" + std::to_string(out_width) + ":" + std::to_string(out_height) + ":flags=neighbor," + colour_conversion;

std::string lower_extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Runs ffmpeg with these arguments; stdin_fd (or /dev/null) as its input,
// its output discarded, its errors on ours. Returns the process id or -1.
pid_t spawn_ffmpeg(const std::vector<std::string>& args, int stdin_fd) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return -1;
    output_child_started(pid);
    return pid;
}

bool wait_ok(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            output_child_ended(pid);
            return false;
        }
    }
    output_child_ended(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> common_flags() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
}

void append(std::vector<std::string>& to, std::initializer_list<std::string> more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

VideoPipe::~VideoPipe() { abandon(); }

bool VideoPipe::open(const std::string& path, std::string& error) {
    const std::string ext = lower_extension(path);
    if (ext == "mp4" || ext == "mov" || ext == "m4v") {
        // The widely played form: colour at half resolution, AAC sound.
        mov_family_ = true;
        audio_codec_ = "aac";
        pixel_format_ = "yuv420p";
    } else if (ext == "mkv") {
        // Full colour resolution keeps every upscaled pixel's own colour,
        // and the sound is lossless.
        audio_codec_ = "flac";
        pixel_format_ = "yuv444p";
    } else {
        error = "--video wants a .mp4, .mov, .m4v or .mkv file name, got " + path;
        return false;
    }
    if (find_program("ffmpeg").empty()) {
        error = "--video needs the ffmpeg program, which is not on the PATH";
        return false;
    }
    // Find out now whether the output can be written at all; ffmpeg writes
    // temporary files beside it, and the video takes its name when whole.
    if (!output_.begin(path, error) || !part_.begin_scratch(path, "video", "", error)) {
        abandon();
        return false;
    }

    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        abandon();
        return false;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args = common_flags();
    // x264 splits each frame into two slices, one a thread: unlike frame
    // threads, the output then depends on nothing but the input and these
    // settings, whatever the machine and its load.
    append(args, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                  std::to_string(source_width) + "x" + std::to_string(source_height), "-framerate", frame_rate,
                  "-i", "pipe:0", "-an", "-vf", upscale_then_convert, "-pix_fmt", pixel_format_, "-colorspace", "bt709",
                  "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-c:v", "libx264",
                  "-threads", "2", "-x264-params", "sliced-threads=1", "-preset", "veryfast", "-tune", "animation",
                  "-crf", "18", "-flags", "+bitexact", "-fflags", "+bitexact"});
    if (mov_family_) append(args, {"-video_track_timescale", time_scale});
    args.push_back(part_.temporary());
    encoder_ = spawn_ffmpeg(args, fds[0]);
    ::close(fds[0]);
    if (encoder_ < 0) {
        ::close(fds[1]);
        error = "cannot start ffmpeg";
        abandon();
        return false;
    }
    pipe_ = fds[1];
    frame_rgb_.resize(static_cast<size_t>(source_width) * source_height * 3);
    return true;
}

bool VideoPipe::write_frame(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
    if (pipe_ < 0 || failed_) return false;
    uint8_t* at = frame_rgb_.data();
    for (int i = 0; i < source_width * source_height; ++i, at += 3) std::memcpy(at, palette_rgb + pixels[i] * 3, 3);
    const uint8_t* data = frame_rgb_.data();
    size_t left = frame_rgb_.size();
    while (left > 0) {
        const ssize_t n = ::write(pipe_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ++frames_;
    return true;
}

bool VideoPipe::finish(const std::string& wav_path, std::string& error) {
    if (encoder_ < 0) {
        error = "the video encoder is not running";
        return false;
    }
    ::close(pipe_);
    pipe_ = -1;
    const bool encoded = wait_ok(encoder_);
    encoder_ = -1;
    if (failed_ || !encoded) {
        error = "ffmpeg failed to encode the video";
        abandon();
        return false;
    }
    if (frames_ == 0) {
        error = "no display frame was captured";
        abandon();
        return false;
    }
    std::vector<std::string> args = common_flags();
    append(args, {"-i", part_.temporary(), "-i", wav_path, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a",
                  audio_codec_});
    if (audio_codec_ == "aac") append(args, {"-b:a", "320k"});
    append(args, {"-flags", "+bitexact", "-fflags", "+bitexact"});
    if (mov_family_) append(args, {"-video_track_timescale", time_scale, "-movflags", "+faststart"});
    args.push_back(output_.temporary());
    const pid_t muxer = spawn_ffmpeg(args, -1);
    const bool muxed = muxer >= 0 && wait_ok(muxer);
    if (!muxed) {
        error = "ffmpeg failed to put the sound with the video";
        abandon();
        return false;
    }
    part_.discard();
    return true;
}

void VideoPipe::abandon() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (encoder_ >= 0) wait_ok(encoder_);
    encoder_ = -1;
    part_.discard();
    output_.discard();
}
