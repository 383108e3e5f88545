#include "platform/capture/capture_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/capture/png_frames.h"
#include "platform/vga.h"

namespace {

bool make_directory(const std::string& dir, std::string& error) {
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            error = dir + " is not a directory";
            return false;
        }
    } else if (mkdir(dir.c_str(), 0755) != 0) {
        error = "cannot make the directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (access(dir.c_str(), W_OK) != 0) {
        error = "cannot write in " + dir;
        return false;
    }
    return true;
}

}  // namespace

CaptureOutputs::~CaptureOutputs() {
    if (syncs_ != nullptr) std::fclose(syncs_);
}

bool CaptureOutputs::open(const CaptureOptions& options, std::string& error) {
    options_ = options;
    if (!options.frames.empty() && !make_directory(options.frames, error)) return false;
    if (!options.video.empty()) {
        if (!video_.open(options.video, error)) return false;
        video_open_ = true;
    }
    if (!options.syncs.empty()) {
        syncs_ = std::fopen(options.syncs.c_str(), "w");
        if (syncs_ == nullptr) {
            error = "cannot write " + options.syncs + ": " + std::strerror(errno);
            abandon();
            return false;
        }
        created_.push_back(options.syncs);
        std::fputs("frame,sample,order,pattern,row,channel,value\n", syncs_);
    }
    if (!options.wav.empty() || !options.video.empty()) {
        wav_is_temporary_ = options.wav.empty();
        wav_path_ = wav_is_temporary_ ? options.video + ".audio-part.wav" : options.wav;
        if (!wav_.open(wav_path_, options.rate, 2)) {
            error = "cannot write " + wav_path_ + ": " + std::strerror(errno);
            abandon();
            return false;
        }
        created_.push_back(wav_path_);
    }
    return true;
}

void CaptureOutputs::write_audio(const int16_t* samples, size_t frames) { wav_.write(samples, frames); }

void CaptureOutputs::log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t pattern, uint32_t row,
                              uint32_t channel, uint32_t value) {
    if (syncs_ == nullptr) return;
    if (std::fprintf(syncs_, "%llu,%llu,%u,%u,%u,%u,%u\n", static_cast<unsigned long long>(frame),
                     static_cast<unsigned long long>(sample), order, pattern, row, channel, value) < 0)
        syncs_failed_ = true;
}

bool CaptureOutputs::write_frame(uint64_t index, const uint8_t* pixels, const uint8_t dac[768], std::string& error) {
    const bool want_png = !options_.frames.empty() &&
                          (!options_.has_range || (index >= options_.range_first && index <= options_.range_last));
    if (!want_png && !video_open_) return true;
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = vga_component_to_8bit(dac[i]);
    if (want_png && !write_indexed_png(frame_file_name(options_.frames, index), pixels, palette, error)) return false;
    if (video_open_ && !video_.write_frame(pixels, palette)) {
        error = "ffmpeg stopped taking video frames";
        return false;
    }
    return true;
}

bool CaptureOutputs::finish(std::string& error) {
    bool ok = true;
    if (syncs_ != nullptr) {
        if (std::fclose(syncs_) != 0 || syncs_failed_) {
            error = "cannot write " + options_.syncs;
            ok = false;
        }
        syncs_ = nullptr;
    }
    if (wav_.is_open() && !wav_.close()) {
        error = "cannot write " + wav_path_;
        ok = false;
    }
    if (video_open_) {
        video_open_ = false;
        std::string video_error;
        if (!ok) {
            video_.abandon();
        } else if (!video_.finish(wav_path_, video_error)) {
            error = video_error;
            ok = false;
        }
    }
    if (wav_is_temporary_) std::remove(wav_path_.c_str());
    created_.clear();
    return ok;
}

void CaptureOutputs::abandon() {
    if (syncs_ != nullptr) std::fclose(syncs_);
    syncs_ = nullptr;
    if (wav_.is_open()) wav_.close();
    if (video_open_) video_.abandon();
    video_open_ = false;
    for (const std::string& path : created_) std::remove(path.c_str());
    created_.clear();
}
