// Writing the sound as a 16-bit PCM WAV file.
#include "platform/capture/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_system.h"

namespace {

// Writes the low 16 bits of `value` as two bytes, low byte first; the casts drop any higher bits.
void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Low half at `at`, then high half at `at + 2`, so the four bytes are little-endian.
void put32(uint8_t* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

// Fills the 44-byte header, with `block` as the bytes per frame. For stereo that is 4, so the byte
// rate at 44100 Hz is 176400. The RIFF size is 36 plus the data bytes: the whole file less the 8
// bytes of "RIFF" and the size field.
void make_header(uint8_t header[44], int rate, int channels, uint32_t data_bytes) {
    const uint32_t block = static_cast<uint32_t>(channels) * 2;
    std::copy_n("RIFF", 4, header);
    put32(header + 4, 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, header + 8);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, static_cast<uint32_t>(channels));
    put32(header + 24, static_cast<uint32_t>(rate));
    put32(header + 28, static_cast<uint32_t>(rate) * block);
    put16(header + 32, block);
    put16(header + 34, 16);
    std::copy_n("data", 4, header + 36);
    put32(header + 40, data_bytes);
}

}  // namespace

WavFile::~WavFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool WavFile::open(const std::string& path, int rate, int channels) {
    failed_ = false;
    errno_ = 0;
    data_bytes_ = 0;
    file_ = fs_open(path, "wb");
    if (file_ == nullptr) return false;
    channels_ = channels;
    rate_ = rate;
    uint8_t header[44];
    // The data size is written as 0 for now; close() seeks back and rewrites the header with the
    // real count.
    make_header(header, rate, channels, 0);
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    if (failed_) errno_ = errno;
    return !failed_;
}

void WavFile::write(const int16_t* samples, size_t frames) {
    if (file_ == nullptr || failed_) return;
    const size_t count = frames * static_cast<size_t>(channels_);
    // Little-endian on disk whatever the machine's order.
    std::vector<uint8_t> bytes(count * 2);
    // Each sample is reinterpreted as unsigned, so -1 is written as the bytes FF FF.
    for (size_t i = 0; i < count; ++i) put16(&bytes[i * 2], static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        errno_ = errno;
    }
    data_bytes_ += bytes.size();
}

bool WavFile::close() {
    if (file_ == nullptr) return !failed_;
    // The header's sizes are 32 bits wide.
    if (data_bytes_ > 0xFFFFFFFFull - 36 && !failed_) {
        failed_ = true;
        errno_ = EFBIG;
    }
    uint8_t header[44];
    make_header(header, rate_, channels_, static_cast<uint32_t>(data_bytes_));
    // The `!failed_` test keeps the errno of the first failure; later ones do not overwrite it.
    if ((std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file_) != sizeof header) &&
        !failed_) {
        failed_ = true;
        errno_ = errno;
    }
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        errno_ = errno;
    }
    // Cleared so that the destructor does not close the file again, and a second close() only
    // returns the earlier result.
    file_ = nullptr;
    return !failed_;
}
