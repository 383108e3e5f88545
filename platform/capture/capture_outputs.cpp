// Opening, writing and finishing every output of a capture.
#include "platform/capture/capture_outputs.h"

#include <cerrno>
#include <cstring>

#include "platform/capture/output_rate.h"
#include "platform/capture/png_frames.h"
#include "platform/file_system.h"
#include "platform/vga.h"

namespace {

// Makes the frames' directory when it is not there yet; `made` says so.
bool make_directory(const std::string& dir, bool& made, std::string& error) {
    // made starts false and becomes true only on the branch that creates the directory, so a
    // directory that was already there is never marked for abandon to remove.
    made = false;
    if (fs_exists(dir)) {
        if (!fs_is_directory(dir)) {
            error = dir + " is not a directory";
            return false;
        }
    } else if (!fs_make_directory(dir)) {
        error = "cannot make the directory " + dir + ": " + std::strerror(errno);
        return false;
    } else {
        made = true;
    }
    // Checked for a newly made directory as well as an existing one.
    if (!fs_is_writable(dir)) {
        error = "cannot write in " + dir;
        return false;
    }
    return true;
}

// An error number of 0 leaves off the ": reason" suffix, since there is nothing to report.
std::string write_error(const std::string& path, int error_number) {
    return "cannot write " + path + (error_number != 0 ? std::string(": ") + std::strerror(error_number) : "");
}

}  // namespace

// Closes only the sync log. finish and abandon set syncs_ to null after closing, so the file is
// never closed twice.
CaptureOutputs::~CaptureOutputs() {
    if (syncs_ != nullptr) std::fclose(syncs_);
}

bool CaptureOutputs::open(const CaptureOptions& options, std::string& error) {
    // Copied first, because abandon reads options_.frames and the paths, even on a failure partway
    // through open.
    options_ = options;
    if (!options.video.empty()) {
        // The video is opened first, so its failure has nothing earlier to undo. Each failure
        // after this point calls abandon.
        if (!video_.open(options, error)) return false;
        video_open_ = true;
    }
    if (!options.syncs.empty()) {
        if (!syncs_file_.begin(options.syncs, error)) {
            abandon();
            return false;
        }
        syncs_ = fs_open(syncs_file_.temporary(), "w");
        if (syncs_ == nullptr) {
            error = write_error(options.syncs, errno);
            abandon();
            return false;
        }
        // The header is written even when the show delivers no sync.
        std::fputs("frame,sample,order,pattern,row,channel,value\n", syncs_);
    }
    if (!options.wav.empty() || !options.video.empty()) {
        // With --video alone, the sound still goes to a scratch WAV beside the video, and finish
        // hands that file to the video for muxing.
        const bool ok = options.wav.empty() ? wav_file_.begin_scratch(options.video, "audio", ".wav", error)
                                            : wav_file_.begin(options.wav, error);
        if (!ok) {
            abandon();
            return false;
        }
        if (!wav_.open(wav_file_.temporary(), options.rate, 2)) {
            error = write_error(options.wav.empty() ? options.video : options.wav, errno);
            abandon();
            return false;
        }
    }
    // Last, so that a refused run leaves no new directory behind.
    if (!options.frames.empty() && !make_directory(options.frames, made_frames_dir_, error)) {
        abandon();
        return false;
    }
    return true;
}

bool CaptureOutputs::in_range(uint64_t index) const {
    // Both ends are inclusive: range 10:12 keeps frames 10, 11 and 12.
    return !options_.has_range || (index >= options_.range_first && index <= options_.range_last);
}

// A frame's sound is exactly the samples the clock advanced through in it,
// so a clip's sound begins on the first sample of its first frame.
void CaptureOutputs::write_audio(uint64_t index, const int16_t* samples, size_t frames) {
    if (in_range(index)) wav_.write(samples, frames);
}

void CaptureOutputs::log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t pattern, uint32_t row,
                              uint32_t channel, uint32_t value) {
    // After the first failed write, later syncs are dropped; the error is reported at the next
    // write_frame and again in finish.
    if (syncs_ == nullptr || syncs_errno_ != 0 || !in_range(frame)) return;
    // fprintf may fail without setting errno, so EIO stands in to keep syncs_errno_ nonzero.
    if (std::fprintf(syncs_, "%llu,%llu,%u,%u,%u,%u,%u\n", static_cast<unsigned long long>(frame),
                     static_cast<unsigned long long>(sample), order, pattern, row, channel, value) < 0)
        syncs_errno_ = errno != 0 ? errno : EIO;
}

bool CaptureOutputs::write_png(uint64_t index, const uint8_t* pixels, const uint8_t palette[768], std::string& error) {
    // Each frame is whole under its name, or not there.
    OutputFile file;
    // The PNG goes to a temporary name, and commit gives it its real name only after
    // write_indexed_png succeeded.
    if (!file.begin(frame_file_name(options_.frames, index), error)) return false;
    if (!write_indexed_png(file.temporary(), pixels, palette, error)) {
        error = write_error(file.path(), errno);
        return false;
    }
    return file.commit(error);
}

bool CaptureOutputs::write_frame(uint64_t index, const uint8_t* pixels, const uint8_t dac[768], std::string& error) {
    // Counted before the failure checks and the range test, so frames outside the range still
    // count toward "the show ended at frame N".
    frames_seen_ = index + 1;
    // A full disk shows here, at the next frame, rather than at the end.
    if (wav_.failed()) {
        error = write_error(options_.wav.empty() ? options_.video : options_.wav, wav_.error_number());
        return false;
    }
    if (syncs_errno_ != 0) {
        error = write_error(options_.syncs, syncs_errno_);
        return false;
    }
    if (!in_range(index)) return true;
    // The post-increment means the first frame to reach here in the range sets first_in_range_.
    if (range_frames_++ == 0) first_in_range_ = index;
    last_in_range_ = index;
    const bool want_png = !options_.frames.empty();
    // When neither PNG frames nor video are wanted, the palette conversion is skipped.
    if (!want_png && !video_open_) return true;
    uint8_t palette[768];
    // Each 6-bit DAC component is widened to 8 bits for the PNG and the video.
    for (int i = 0; i < 768; ++i) palette[i] = vga_component_to_8bit(dac[i]);
    if (want_png && !write_png(index, pixels, palette, error)) return false;
    // At a rate below the display's some frames are shown by no video frame.
    const OutputRate rate{options_.fps};
    // Video frames are counted from the start of the range, so a clip's video starts at its own
    // frame 0. The subtraction cannot wrap, because index is in the range at this point.
    const uint64_t from = options_.has_range ? options_.range_first : 0;
    // A zero copies_of count means no video frame falls on this display frame, so it is dropped.
    if (video_open_ && rate.copies_of(index - from) > 0 && !video_.write_frame(pixels, palette)) {
        error = video_.stalled() ? "ffmpeg took no frame for " + encoder_stall_text() + " and was stopped"
                                 : "ffmpeg stopped taking video frames";
        return false;
    }
    return true;
}

void CaptureOutputs::report_frame_range() const {
    if (!options_.has_range) return;
    const auto number = [](uint64_t n) { return std::to_string(n); };
    const std::string asked = number(options_.range_first) + ".." + number(options_.range_last);
    const std::string ended = "the show ended at frame " + number(frames_seen_);
    // Nothing is printed when the range was reached in full; otherwise the message says that the
    // range had no frame or how far it got.
    if (range_frames_ == 0)
        std::fprintf(stderr, "demo-capture: no frame in %s: %s\n", asked.c_str(), ended.c_str());
    else if (last_in_range_ < options_.range_last)
        std::fprintf(stderr, "demo-capture: frames %s..%s written of %s: %s\n", number(first_in_range_).c_str(),
                     number(last_in_range_).c_str(), asked.c_str(), ended.c_str());
}

bool CaptureOutputs::finish(std::string& error) {
    bool ok = true;
    if (syncs_ != nullptr) {
        // If a write failed earlier, that error is kept rather than the error from closing the
        // file.
        const int close_errno = std::fclose(syncs_) != 0 ? (errno != 0 ? errno : EIO) : 0;
        if (syncs_errno_ == 0) syncs_errno_ = close_errno;
        if (syncs_errno_ != 0) {
            error = write_error(options_.syncs, syncs_errno_);
            ok = false;
        }
        syncs_ = nullptr;
    }
    if (wav_.is_open() && !wav_.close()) {
        error = write_error(options_.wav.empty() ? options_.video : options_.wav, wav_.error_number());
        ok = false;
    }
    if (video_open_) {
        video_open_ = false;
        std::string video_error;
        // When the log or the WAV failed, the video is abandoned without muxing the sound.
        if (!ok) {
            video_.abandon();
        } else if (!video_.finish(wav_file_.temporary(), video_error)) {
            error = video_error;
            ok = false;
        }
    }
    // Every file is complete: only now does any of them take its name.
    if (ok && syncs_file_.active()) ok = syncs_file_.commit(error);
    if (ok && !options_.wav.empty()) ok = wav_file_.commit(error);
    if (ok && video_.pending()) ok = video_.commit(error);
    if (!ok) {
        abandon();
        return false;
    }
    // The scratch sound file is not needed any more once the video has its sound.
    wav_file_.discard();
    report_frame_range();
    return true;
}

void CaptureOutputs::abandon() {
    // Every handle and flag is reset, so a later call to abandon or the destructor finds nothing
    // left to close.
    if (syncs_ != nullptr) std::fclose(syncs_);
    syncs_ = nullptr;
    if (wav_.is_open()) wav_.close();
    video_.abandon();
    video_open_ = false;
    syncs_file_.discard();
    wav_file_.discard();
    // A directory made for this run goes again when no frame went into it.
    if (made_frames_dir_) fs_remove_directory(options_.frames);
    made_frames_dir_ = false;
}
