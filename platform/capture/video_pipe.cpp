// The video through ffmpeg: the planes and the sound fed to it, and its end.
#include "platform/capture/video_pipe.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/capture/video_check.h"
#include "platform/machine.h"

namespace {

// x264's settings for each quality. Slice threads split every frame into
// one slice a thread: unlike frame threads, the output then depends on
// nothing but the input, these settings and the thread count, whatever the
// machine's load. The picture is a few hundred flat blocks a row with sharp
// edges, which x264's fastest analysis codes well; the time saved goes into
// a lower CRF, arithmetic coding and B-frames. Deblocking stays off in the
// fast two: it would soften the single pixels.
struct EncoderSettings {
    const char* preset;
    const char* tune;  // empty: none
    const char* params;
    const char* crf;
};

EncoderSettings encoder_settings(VideoQuality quality) {
    switch (quality) {
        case VideoQuality::draft: return {"ultrafast", "", "", "23"};
        case VideoQuality::best: return {"veryfast", "animation", "", "15"};
        case VideoQuality::normal:
        case VideoQuality::lossless: break;
    }
    return {"ultrafast", "", "cabac=1:bframes=3:", "17"};
}

// The video's frame rate as ffmpeg reads it.
std::string frame_rate_text(int fps) { return fps > 0 ? std::to_string(fps) : "125875/1796"; }

// Mov-family files keep each frame's time exactly with this time scale:
// one frame is 1796 ticks at the display's rate, 1000 at a whole rate.
std::string time_scale_text(int fps) { return fps > 0 ? std::to_string(fps * 1000) : "125875"; }

// Frames in half a second, the key frame distance video sites ask for:
// 35 at the display's 70.086 Hz, 30 at 60 fps.
int half_second_frames(int fps) { return fps > 0 ? (fps + 1) / 2 : 35; }

std::string lower_extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::vector<std::string> common_flags() { return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"}; }

void append(std::vector<std::string>& to, std::initializer_list<std::string> more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

VideoPipe::~VideoPipe() { abandon(); }

bool VideoPipe::open(const CaptureOptions& options, std::string& error) {
    const std::string& path = options.video;
    const std::string ext = lower_extension(path);
    const bool lossless = options.quality == VideoQuality::lossless;
    PictureLayout layout = PictureLayout::yuv420;
    if (ext == "mp4" || ext == "mov" || ext == "m4v") {
        // The widely played form, as video sites take it: colour at half
        // resolution, AAC sound.
        if (lossless) {
            error = "--quality lossless wants a .mkv file name, got " + path;
            return false;
        }
        mov_family_ = true;
        audio_codec_ = "aac";
    } else if (ext == "mkv") {
        // Full colour resolution keeps every upscaled pixel's own colour,
        // and the sound is lossless; the master keeps the frames themselves.
        audio_codec_ = "flac";
        layout = lossless ? PictureLayout::bgr0 : PictureLayout::yuv444;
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

    fps_ = options.fps;
    lossless_ = lossless;
    planes_ = std::make_unique<VideoPlanes>(layout, options.scale);
    const std::string threads = std::to_string(options.threads > 0 ? options.threads : default_threads());
    std::vector<std::string> args = common_flags();
    append(args, {"-f", "rawvideo", "-pix_fmt",
                  layout == PictureLayout::bgr0     ? "bgr0"
                  : layout == PictureLayout::yuv444 ? "yuv444p"
                                                    : "yuv420p",
                  "-video_size", std::to_string(planes_->width()) + "x" + std::to_string(planes_->height()),
                  "-framerate", frame_rate_text(fps_), "-i", "pipe:0", "-an"});
    if (lossless) {
        // Every frame a key frame, each slice checked by a CRC; the pixels
        // are 5:6 (320x200 filling a 4:3 screen), which the file says so
        // that a player shows the frames in their shape.
        append(args, {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-threads", threads, "-aspect",
                      "4:3"});
    } else {
        // Closed groups of pictures of half a second, each starting on an
        // instantaneous refresh: what video sites ask for, and quick to
        // seek in. The 8x8 transform makes it H.264 High profile.
        const EncoderSettings settings = encoder_settings(options.quality);
        const std::string gop = std::to_string(half_second_frames(fps_));
        const std::string params = std::string("sliced-threads=1:") + settings.params + "keyint=" + gop +
                                   ":min-keyint=" + gop + ":scenecut=0:open-gop=0" +
                                   (mov_family_ ? ":8x8dct=1" : "");
        append(args, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                      "-c:v", "libx264", "-threads", threads, "-preset", settings.preset});
        if (settings.tune[0] != '\0') append(args, {"-tune", settings.tune});
        if (mov_family_) append(args, {"-profile:v", "high"});
        append(args, {"-x264-params", params, "-crf", settings.crf});
    }
    append(args, {"-flags", "+bitexact", "-fflags", "+bitexact"});
    if (mov_family_) append(args, {"-video_track_timescale", time_scale_text(fps_)});
    args.push_back(part_.temporary());
    if (!start_encoder(args, true, encoder_)) {
        error = "cannot start ffmpeg";
        abandon();
        return false;
    }
    return true;
}

bool VideoPipe::write_frame(const uint8_t* pixels, const uint8_t palette_rgb[768]) {
    if (!encoder_.running() || failed_) return false;
    const size_t pixel_count = static_cast<size_t>(video_source_width) * video_source_height;
    const bool repeat = !last_pixels_.empty() && std::memcmp(last_pixels_.data(), pixels, pixel_count) == 0 &&
                        std::memcmp(last_palette_, palette_rgb, sizeof last_palette_) == 0;
    if (!repeat) {
        planes_->build(pixels, palette_rgb);
        last_pixels_.assign(pixels, pixels + pixel_count);
        std::memcpy(last_palette_, palette_rgb, sizeof last_palette_);
    }
    if (!write_encoder_input(encoder_, planes_->data(), planes_->size())) {
        failed_ = true;
        return false;
    }
    ++frames_;
    return true;
}

bool VideoPipe::finish(const std::string& wav_path, std::string& error) {
    if (!encoder_.running()) {
        error = "the video encoder is not running";
        return false;
    }
    const bool encoded = wait_encoder(encoder_, part_.temporary());
    if (failed_ || !encoded) {
        error = encoder_.stalled ? "ffmpeg made no progress encoding the video for " + encoder_stall_text() +
                                       " and was stopped"
                                 : "ffmpeg failed to encode the video";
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
    // AAC-LC at the bit rate video sites recommend for stereo; the sound
    // was mixed at the file's own rate (48000 unless --rate says other).
    if (audio_codec_ == "aac") append(args, {"-profile:a", "aac_low", "-b:a", "384k"});
    append(args, {"-flags", "+bitexact", "-fflags", "+bitexact"});
    // The index at the front, so that a player or a site can start before
    // the whole file is there.
    if (mov_family_) append(args, {"-video_track_timescale", time_scale_text(fps_), "-movflags", "+faststart"});
    args.push_back(output_.temporary());
    EncoderProcess muxer;
    const bool muxed = start_encoder(args, false, muxer) && wait_encoder(muxer, output_.temporary());
    if (!muxed) {
        error = muxer.stalled ? "ffmpeg made no progress putting the sound with the video for " +
                                    encoder_stall_text() + " and was stopped"
                              : "ffmpeg failed to put the sound with the video";
        abandon();
        return false;
    }
    // ffmpeg's word that it finished is not taken: the file must hold what
    // was asked for before it replaces anything.
    const ExpectedVideo expected{lossless_ ? "ffv1" : "h264", frames_, audio_codec_};
    if (!check_video(output_.temporary(), expected, error)) {
        abandon();
        return false;
    }
    part_.discard();
    return true;
}

void VideoPipe::abandon() {
    // Nothing it writes is wanted any more.
    if (encoder_.running()) stop_encoder(encoder_);
    part_.discard();
    output_.discard();
}
