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

#include "platform/machine.h"

extern char** environ;

namespace {

const char* const frame_rate = "125875/1796";
// Mov-family files keep each frame's time exactly with this time scale:
// one frame is 1796 ticks.
const char* const time_scale = "125875";

// x264's settings for each quality. Slice threads split every frame into
// one slice a thread: unlike frame threads, the output then depends on
// nothing but the input, these settings and the thread count, whatever the
// machine's load. The picture is a few hundred flat 5x6 blocks a row with
// sharp edges, which x264's fastest analysis codes well; the time saved goes
// into a lower CRF, arithmetic coding and B-frames. Deblocking stays off in
// the fast two: it would soften the single pixels.
struct EncoderSettings {
    const char* preset;
    const char* tune;  // empty: none
    const char* params;
    const char* crf;
};

EncoderSettings encoder_settings(VideoQuality quality) {
    switch (quality) {
        case VideoQuality::draft: return {"ultrafast", "", "keyint=700", "23"};
        case VideoQuality::best: return {"veryfast", "animation", "keyint=700", "15"};
        case VideoQuality::normal: break;
    }
    return {"ultrafast", "", "cabac=1:bframes=3:keyint=700", "17"};
}

int default_threads() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return processors < 1 ? 1 : processors > 16 ? 16 : static_cast<int>(processors);
}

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

std::vector<std::string> common_flags() { return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"}; }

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

bool VideoPipe::open(const std::string& path, VideoQuality quality, int threads, std::string& error) {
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
    planes_ = std::make_unique<VideoPlanes>(pixel_format_ == "yuv444p");
    const EncoderSettings settings = encoder_settings(quality);
    std::string params = std::string("sliced-threads=1:") + settings.params;
    std::vector<std::string> args = common_flags();
    append(args, {"-f",
                  "rawvideo",
                  "-pix_fmt",
                  pixel_format_,
                  "-video_size",
                  std::to_string(video_width) + "x" + std::to_string(video_height),
                  "-framerate",
                  frame_rate,
                  "-i",
                  "pipe:0",
                  "-an",
                  "-colorspace",
                  "bt709",
                  "-color_primaries",
                  "bt709",
                  "-color_trc",
                  "bt709",
                  "-color_range",
                  "tv",
                  "-c:v",
                  "libx264",
                  "-threads",
                  std::to_string(threads > 0 ? threads : default_threads()),
                  "-preset",
                  settings.preset});
    if (settings.tune[0] != '\0') append(args, {"-tune", settings.tune});
    append(args, {"-x264-params", params, "-crf", settings.crf, "-flags", "+bitexact", "-fflags", "+bitexact"});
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
    return true;
}

bool VideoPipe::write_frame(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
    if (pipe_ < 0 || failed_) return false;
    const size_t pixel_count = static_cast<size_t>(video_source_width) * video_source_height;
    const bool repeat = !last_pixels_.empty() && std::memcmp(last_pixels_.data(), pixels, pixel_count) == 0 &&
                        std::memcmp(last_palette_, palette_rgb, sizeof last_palette_) == 0;
    if (!repeat) {
        planes_->build(pixels, palette_rgb);
        last_pixels_.assign(pixels, pixels + pixel_count);
        std::memcpy(last_palette_, palette_rgb, sizeof last_palette_);
    }
    const uint8_t* data = planes_->data();
    size_t left = planes_->size();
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
