// Records the default sink's monitor through the sound server's pulse
// protocol, 16-bit stereo at 44100 Hz, to RAW, and logs to TIMES when each
// piece arrived on the steady clock: "ARRIVED FRAMES" (frames received in
// all by then). A piece arrives only after the sink has played it, so the
// line at the sample rate through the earliest arrivals says when each
// frame was played. Runs until SIGINT or SIGTERM.
//   monitor_record RAW TIMES
#include <pulse/pulseaudio.h>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stop = 0;

struct Recording {
    std::FILE* raw = nullptr;
    std::FILE* times = nullptr;
    unsigned long long frames = 0;
};

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void read_piece(pa_stream* stream, size_t, void* self) {
    auto& recording = *static_cast<Recording*>(self);
    const double arrived = seconds_now();
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0) return;
        if (bytes == 0) break;
        if (data != nullptr) {
            std::fwrite(data, 1, bytes, recording.raw);
        } else {
            // A hole: silence stands in for it.
            static const char zeros[4096] = {};
            for (size_t left = bytes; left > 0;) {
                const size_t piece = left < sizeof zeros ? left : sizeof zeros;
                std::fwrite(zeros, 1, piece, recording.raw);
                left -= piece;
            }
        }
        recording.frames += bytes / 4;
        pa_stream_drop(stream);
    }
    std::fprintf(recording.times, "%.6f %llu\n", arrived, recording.frames);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RAW TIMES\n", argv[0]);
        return 2;
    }
    Recording recording;
    recording.raw = std::fopen(argv[1], "wb");
    recording.times = std::fopen(argv[2], "w");
    if (recording.raw == nullptr || recording.times == nullptr) {
        std::perror("monitor_record");
        return 1;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });

    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "monitor_record");
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr, "monitor_record: no sound server\n");
        return 1;
    }
    pa_stream* stream = nullptr;
    while (!stop) {
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0) break;
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state)) {
            std::fprintf(stderr, "monitor_record: %s\n", pa_strerror(pa_context_errno(context)));
            return 1;
        }
        if (state == PA_CONTEXT_READY && stream == nullptr) {
            const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
            stream = pa_stream_new(context, "monitor_record", &format, nullptr);
            pa_stream_set_read_callback(stream, &read_piece, &recording);
            // Small pieces: each arrival then says more about when it was played.
            pa_buffer_attr buffer{};
            buffer.maxlength = static_cast<uint32_t>(-1);
            buffer.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(2 * PA_USEC_PER_MSEC, &format));
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
            if (pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &buffer, flags) < 0) {
                std::fprintf(stderr, "monitor_record: %s\n", pa_strerror(pa_context_errno(context)));
                return 1;
            }
        }
    }
    if (stream != nullptr) pa_stream_disconnect(stream);
    pa_context_disconnect(context);
    std::fclose(recording.raw);
    std::fclose(recording.times);
    return 0;
}
