// xm-render: plays a module once through libxmp at its default settings (44100 Hz, stereo,
// 16-bit, linear interpolation, default amplification and stereo mix) and writes a WAV file.
//
//   xm-render <module> <output.wav>

#include <xmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int sample_rate = 44100;

// Writes low byte first whatever the host order, as the RIFF header needs.
void put_u16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put_u32(std::ofstream& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xm-render <module> <output.wav>\n";
        return 2;
    }
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) != 0) {
        std::cerr << "xm-render: cannot load " << argv[1] << "\n";
        return 1;
    }
    // Flags 0 ask libxmp for its default output, signed 16-bit stereo.
    if (xmp_start_player(ctx, sample_rate, 0) != 0) {
        std::cerr << "xm-render: cannot start the player\n";
        return 1;
    }

    std::vector<std::int16_t> pcm;
    xmp_frame_info fi;
    // Frames are kept until the player loops back to the start; the frame that reports the loop is
    // not appended, so the file holds one pass only.
    while (xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        if (fi.loop_count > 0) break;  // one pass through the song
        const auto* samples = static_cast<const std::int16_t*>(fi.buffer);
        // buffer_size counts bytes, so half of it is the number of interleaved 16-bit samples.
        pcm.insert(pcm.end(), samples, samples + fi.buffer_size / 2);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);

    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));

    std::ofstream out(argv[2], std::ios::binary);
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the data
    // chunk's header make 36, plus the samples.
    put_u32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put_u32(out, 16);
    // Format 1 is PCM with 2 channels, so the byte rate is 44100 × 4 = 176400 and each frame takes
    // 4 bytes.
    put_u16(out, 1);
    put_u16(out, 2);
    put_u32(out, sample_rate);
    put_u32(out, sample_rate * 4);
    put_u16(out, 4);
    put_u16(out, 16);
    out.write("data", 4);
    put_u32(out, data_bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(data_bytes));
    if (!out) {
        std::cerr << "xm-render: cannot write " << argv[2] << "\n";
        return 1;
    }
    // pcm.size()/2 is the number of stereo frames, so this gives the length in seconds.
    std::printf("%.3f s, sample peak %d of 32767\n", static_cast<double>(pcm.size() / 2) / sample_rate, peak);
    return 0;
}
