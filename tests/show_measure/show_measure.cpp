// show-measure: reads one full cycle as demo-capture wrote it (every frame as
// an indexed PNG, the sound as WAV, the sync log) and measures it as an
// audience would see and hear it: how long the still picture is washed out
// by its flashes, how much of the spinning zoomer's screen the picture
// covers, runs of black, general flashes per second, and the mix's stereo
// width and peaks, the range of its level, where its spectrum's weight sits
// and its low end. Prints every figure; with --check, exits 1 when one is
// past its limit; with --series FILE, writes each frame's figures as CSV;
// with --sound WAV, measures only that sound; with --gentle, holds a cycle
// captured with gentler flashes to having no full-screen flash at all.
//
//   show-measure [--check] [--gentle] [--series FILE] SHOW_DIR FRAMES_DIR WAV SYNCS_CSV
//   show-measure [--check] --sound WAV
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sound_figures.h"
#include "tools/make_music/song.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPixels = 320 * 200;
constexpr int frames_per_second = 70;  // one second of display frames, rounded down

// Relative luminance of an 8-bit sRGB component, linear 0..1.
double linear(int c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct FrameFigures {
    double luminance = 0.0;  // mean relative luminance of the frame
    double covered = 0.0;    // share of pixels whose colour index is not 0
    bool black = false;      // every pixel shows (0, 0, 0)
};

struct Indexed {
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;  // 768 bytes
};

bool read_png(const fs::path& path, Indexed& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    bool ok = png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
              png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
              png_get_PLTE(png, info, &colours, &count) != 0;
    if (ok) {
        out.indices.clear();
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < 200; ++y) out.indices.insert(out.indices.end(), rows[y], rows[y] + 320);
        out.palette.assign(768, 0);
        for (int i = 0; i < count && i < 256; ++i) {
            out.palette[static_cast<size_t>(i) * 3] = colours[i].red;
            out.palette[static_cast<size_t>(i) * 3 + 1] = colours[i].green;
            out.palette[static_cast<size_t>(i) * 3 + 2] = colours[i].blue;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

double mean_luminance(const std::vector<uint8_t>& indices, const std::vector<uint8_t>& palette) {
    double of_entry[256];
    for (int i = 0; i < 256; ++i)
        of_entry[i] =
            0.2126 * linear(palette[i * 3]) + 0.7152 * linear(palette[i * 3 + 1]) + 0.0722 * linear(palette[i * 3 + 2]);
    double sum = 0.0;
    for (uint8_t c : indices) sum += of_entry[c];
    return sum / kPixels;
}

FrameFigures figures_of(const Indexed& frame) {
    FrameFigures f;
    f.luminance = mean_luminance(frame.indices, frame.palette);
    int covered = 0;
    bool black = true;
    for (uint8_t c : frame.indices) {
        covered += c != 0;
        const uint8_t* rgb = &frame.palette[static_cast<size_t>(c) * 3];
        black = black && rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    }
    f.covered = static_cast<double>(covered) / kPixels;
    f.black = black;
    return f;
}

// The still picture's palette as the display shows it: the file's 8-bit
// components cut to the DAC's 6 bits and widened again as the PNGs are.
std::vector<uint8_t> pcx_palette_as_shown(const fs::path& pcx) {
    std::ifstream in(pcx, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> palette(768, 0);
    if (bytes.size() < 768) return palette;
    for (size_t i = 0; i < 768; ++i) {
        const int dac = bytes[bytes.size() - 768 + i] >> 2;
        palette[i] = static_cast<uint8_t>((dac * 255 + 31) / 63);
    }
    return palette;
}

struct Sync {
    long frame;
    int pattern, row, value;
};

std::vector<Sync> read_syncs(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<Sync> out;
    while (std::getline(in, line)) {
        long long frame, sample;
        unsigned order, pattern, row, channel, value;
        if (std::sscanf(line.c_str(), "%lld,%lld,%u,%u,%u,%u,%u", &frame, &sample, &order, &pattern, &row, &channel,
                        &value) == 7)
            out.push_back(
                {static_cast<long>(frame), static_cast<int>(pattern), static_cast<int>(row), static_cast<int>(value)});
    }
    return out;
}

// Changes of mean luminance of at least a tenth of full luminance, where the
// darker side is below 0.8, each turning against the one before: the frames
// at which each such change completes.
std::vector<long> luminance_transitions(const std::vector<FrameFigures>& frames) {
    std::vector<long> at;
    if (frames.empty()) return at;
    int direction = 0;  // of the last counted change
    double peak = frames[0].luminance, trough = frames[0].luminance;
    for (size_t f = 1; f < frames.size(); ++f) {
        const double v = frames[f].luminance;
        if (direction != 1 && v - trough >= 0.1 && trough < 0.8) {
            at.push_back(static_cast<long>(f));
            direction = 1;
            peak = v;
        } else if (direction != -1 && peak - v >= 0.1 && v < 0.8) {
            at.push_back(static_cast<long>(f));
            direction = -1;
            trough = v;
        }
        if (direction >= 0) peak = std::max(peak, v);
        if (direction <= 0) trough = std::min(trough, v);
    }
    return at;
}

struct Wav {
    std::vector<int16_t> samples;  // interleaved stereo
};

bool read_wav(const fs::path& path, Wav& wav) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b[22] != 2 || b[34] != 16) return false;
    const size_t count = (b.size() - 44) / 2;
    wav.samples.resize(count);
    for (size_t i = 0; i < count; ++i) wav.samples[i] = static_cast<int16_t>(b[44 + 2 * i] | (b[45 + 2 * i] << 8));
    return true;
}

class Report {
public:
    explicit Report(bool check) : check_(check) {}
    void figure(const std::string& what, double value, const std::string& limit, bool within) {
        std::printf("%-58s %10.3f   %s%s\n", what.c_str(), value, limit.c_str(), within ? "" : "   <-- past the limit");
        failed_ = failed_ || !within;
    }
    int status() const { return check_ && failed_ ? 1 : 0; }

private:
    bool check_;
    bool failed_ = false;
};

// The level's range over the cycle, the spectrum's centroid and the low
// end's share: the figures that say whether the music rises and falls and
// whether its weight sits low, as in a tracker module played by hand.
void report_sound_shape(Report& report, const Wav& wav) {
    const SoundFigures f = measure_sound(wav.samples, 44100);
    std::printf("sound: %d three-second windows above the gate\n", f.windows);
    report.figure("range of the 3-second RMS, dB", f.rms_range_db, ">= 10", f.rms_range_db >= 10.0);
    report.figure("median spectral centroid, Hz", f.centroid_median_hz, "<= 700", f.centroid_median_hz <= 700.0);
    report.figure("share of the energy below 150 Hz", f.low_share, ">= 0.42", f.low_share >= 0.42);
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false, gentle = false;
    std::string series, sound_only;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string word = argv[first];
        if (word == "--check") {
            check = true;
        } else if (word == "--gentle") {
            gentle = true;
        } else if (word == "--series" && first + 1 < argc) {
            series = argv[++first];
        } else if (word == "--sound" && first + 1 < argc) {
            sound_only = argv[++first];
        } else {
            break;
        }
    }
    if (!sound_only.empty() && argc == first) {
        Wav wav;
        if (!read_wav(sound_only, wav)) {
            std::fprintf(stderr, "show-measure: cannot read %s\n", sound_only.c_str());
            return 2;
        }
        Report report(check);
        report_sound_shape(report, wav);
        return report.status();
    }
    if (argc - first != 4 || !sound_only.empty()) {
        std::fprintf(stderr,
                     "usage: show-measure [--check] [--gentle] [--series FILE] SHOW_DIR FRAMES_DIR WAV SYNCS_CSV\n"
                     "       show-measure [--check] --sound WAV\n");
        return 2;
    }
    const fs::path show_dir = argv[first], frames_dir = argv[first + 1];
    const fs::path wav_path = argv[first + 2], syncs_path = argv[first + 3];

    // Every frame, in order.
    std::vector<FrameFigures> frames;
    Indexed frame, still_frame;
    for (long n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06ld.png", n);
        if (!fs::exists(frames_dir / name)) break;
        if (!read_png(frames_dir / name, frame)) {
            std::fprintf(stderr, "show-measure: cannot read %s\n", name);
            return 2;
        }
        frames.push_back(figures_of(frame));
    }
    if (!series.empty()) {
        std::ofstream out(series);
        out << "frame,luminance,covered,black\n";
        for (size_t f = 0; f < frames.size(); ++f)
            out << f << ',' << frames[f].luminance << ',' << frames[f].covered << ',' << frames[f].black << '\n';
    }
    const std::vector<Sync> syncs = read_syncs(syncs_path);
    if (frames.empty() || syncs.empty()) {
        std::fprintf(stderr, "show-measure: no frames or no syncs\n");
        return 2;
    }

    // Each scene ends on the sync at the first row of the next section; the
    // tunnel on the cycle's last sync. A scene's frames follow the frame in
    // which the one before it ended.
    std::vector<long> scene_end;
    for (size_t s = 1; s < music::sections.size(); ++s)
        for (const Sync& y : syncs)
            if (y.pattern == music::sections[s].first_pattern && y.row == 0) {
                scene_end.push_back(y.frame);
                break;
            }
    scene_end.push_back(syncs.back().frame);
    if (scene_end.size() != 5) {
        std::fprintf(stderr, "show-measure: the sync log does not end five scenes\n");
        return 2;
    }
    const long cycle_frames = std::min<long>(static_cast<long>(frames.size()), scene_end[4] + 2);
    auto scene_range = [&](int s) {
        const long from = s == 0 ? 0 : scene_end[static_cast<size_t>(s - 1)] + 1;
        return std::pair<long, long>{from, std::min(scene_end[static_cast<size_t>(s)], cycle_frames - 1)};
    };

    Report report(check);
    std::printf("one cycle: %ld frames (%.1f s)\n", cycle_frames, cycle_frames / 70.086);

    // The still picture against its own colours.
    {
        const auto [from, to] = scene_range(3);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06ld.png", (from + to) / 2);
        read_png(frames_dir / name, still_frame);
        const double normal = mean_luminance(still_frame.indices, pcx_palette_as_shown(show_dir / "presid.pcx"));
        long washed = 0;
        for (long f = from; f <= to; ++f) washed += frames[static_cast<size_t>(f)].luminance > 2.0 * normal;
        const double share = static_cast<double>(washed) / static_cast<double>(to - from + 1);
        std::printf("still picture: frames %ld-%ld, its own mean luminance %.4f\n", from, to, normal);
        report.figure("still: share of frames above twice its own luminance", share, "< 0.35", share < 0.35);
    }

    // The spinning zoomer's picture against its background, colour 0.
    {
        const auto [from, to] = scene_range(2);
        long tiny = 0, small = 0;
        for (long f = from; f <= to; ++f) {
            tiny += frames[static_cast<size_t>(f)].covered < 0.05;
            small += frames[static_cast<size_t>(f)].covered < 0.30;
        }
        const double frames_in_scene = static_cast<double>(to - from + 1);
        const double tiny_share = static_cast<double>(tiny) / frames_in_scene;
        const double small_share = static_cast<double>(small) / frames_in_scene;
        std::printf("spinning zoomer: frames %ld-%ld\n", from, to);
        report.figure("spinner: share of frames with the picture under 5 %", tiny_share, "< 0.20", tiny_share < 0.20);
        // A picture that fills less than 30 % of the screen reads as a dot
        // on black; most of the scene should show it large.
        report.figure("spinner: share of frames with the picture under 30 %", small_share, "< 0.33",
                      small_share < 0.33);
    }

    // Runs of fully black frames; the tunnel's cut to black at the cycle's
    // end is the one allowed to be long.
    {
        long longest = 0, longest_at = -1;
        for (long f = 0; f < cycle_frames;) {
            if (!frames[static_cast<size_t>(f)].black) {
                ++f;
                continue;
            }
            long g = f;
            while (g < cycle_frames && frames[static_cast<size_t>(g)].black) ++g;
            const bool final_cut = g >= cycle_frames - 1 && f > scene_range(4).first;
            if (!final_cut && g - f > longest) longest = g - f, longest_at = f;
            f = g;
        }
        std::printf("longest black run starts at frame %ld\n", longest_at);
        report.figure("longest run of black frames (not the final cut)", static_cast<double>(longest), "<= 70",
                      longest <= 70);
    }

    // General flashes: pairs of opposing luminance changes in any second.
    {
        const std::vector<long> changes =
            luminance_transitions(std::vector<FrameFigures>(frames.begin(), frames.begin() + cycle_frames));
        size_t most = 0;
        long most_at = 0;
        for (size_t i = 0; i < changes.size(); ++i) {
            size_t j = i;
            while (j < changes.size() && changes[j] < changes[i] + frames_per_second) ++j;
            if (j - i > most) most = j - i, most_at = changes[i];
        }
        std::printf("luminance changes in the cycle: %zu; busiest second from frame %ld\n", changes.size(), most_at);
        report.figure("general flashes in the busiest second", static_cast<double>(most) / 2.0, "<= 3", most <= 6);
        // A full-screen flash: the whole screen's mean luminance jumps by a
        // fifth of full luminance or more from one frame to the next.
        long full = 0;
        for (long f = 1; f < cycle_frames; ++f)
            full += frames[static_cast<size_t>(f)].luminance - frames[static_cast<size_t>(f - 1)].luminance >= 0.2;
        if (gentle)
            report.figure("full-screen flashes in the cycle (gentler flashes)", static_cast<double>(full), "= 0",
                          full == 0);
        else
            report.figure("full-screen flashes in the cycle", static_cast<double>(full), "<= 24", full <= 24);
    }

    // The sound: peaks, clipping and the width of the stereo picture.
    {
        Wav wav;
        if (!read_wav(wav_path, wav)) {
            std::fprintf(stderr, "show-measure: cannot read %s\n", wav_path.c_str());
            return 2;
        }
        double sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
        long clipped = 0;
        int peak = 0;
        const size_t n = wav.samples.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const double l = wav.samples[2 * i], r = wav.samples[2 * i + 1];
            sl += l, sr += r, sll += l * l, srr += r * r, slr += l * r;
            for (int v : {wav.samples[2 * i], wav.samples[2 * i + 1]}) {
                peak = std::max(peak, std::abs(v));
                clipped += v >= 32767 || v <= -32768;
            }
        }
        const double dn = static_cast<double>(n);
        const double cov = slr / dn - (sl / dn) * (sr / dn);
        const double vl = sll / dn - (sl / dn) * (sl / dn), vr = srr / dn - (sr / dn) * (sr / dn);
        const double correlation = cov / std::sqrt(vl * vr);
        report.figure("left/right correlation of the mix", correlation, "< 0.90", correlation < 0.90);
        report.figure("sample peak, dBFS", 20.0 * std::log10(std::max(peak, 1) / 32768.0), "< -1",
                      peak < 32768 * 0.891);
        report.figure("clipped samples", static_cast<double>(clipped), "= 0", clipped == 0);
        report_sound_shape(report, wav);
    }
    return report.status();
}
