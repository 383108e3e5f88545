// One ffmpeg or ffprobe run, watched: a thread passes on what it says on its
// standard error (bounded, so a flood neither fills a pipe that stops it
// nor fills the user's terminal), a thread keeps its standard output, and a
// watchdog stops it when a write to it waits longer than the stall limit.
// The wait for its end gives up the same way when its file is not written
// to.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/capture/encoder_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto default_stall_limit = std::chrono::seconds(30);
// What is passed on of one run's messages: more than any error ffmpeg
// gives, bounded when a broken one talks without end.
constexpr size_t messages_limit = 16 * 1024;
// What is kept of one run's standard output (ffprobe's answer is a few
// lines).
constexpr size_t output_limit = 64 * 1024;
// How long the end of a run waits for its pipes to close once it has
// ended; a process it left behind may hold them open for ever.
constexpr auto readers_grace = std::chrono::seconds(2);

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct EncoderWatch {
    std::string program;  // its name, for messages
    long id = -1;
    intptr_t handle = -1;

    std::mutex mutex;
    std::condition_variable changed;
    int readers_running = 0;
    bool ending = false;  // the watchdog stops
    std::string output;
    std::atomic<int64_t> output_bytes{0};
    std::atomic<int64_t> write_started_ms{0};  // 0: no write waits
    std::atomic<bool> stalled{false};
};

namespace {

void finish_reader(const std::shared_ptr<EncoderWatch>& watch) {
    const std::lock_guard<std::mutex> lock(watch->mutex);
    --watch->readers_running;
    watch->changed.notify_all();
}

void pass_on_messages(std::shared_ptr<EncoderWatch> watch, intptr_t pipe) {
    char chunk[4096];
    size_t passed_on = 0;
    bool said_cut = false;
    for (size_t count; (count = read_encoder_pipe(pipe, chunk, sizeof chunk)) > 0;) {
        const size_t shown = std::min(count, messages_limit - passed_on);
        if (shown > 0) {
            std::fwrite(chunk, 1, shown, stderr);
            passed_on += shown;
        } else if (!said_cut) {
            std::fprintf(stderr, "\ndemo-capture: %s says more; the rest is left out\n", watch->program.c_str());
            said_cut = true;
        }
    }
    close_encoder_pipe(pipe);
    finish_reader(watch);
}

void keep_output(std::shared_ptr<EncoderWatch> watch, intptr_t pipe) {
    char chunk[4096];
    for (size_t count; (count = read_encoder_pipe(pipe, chunk, sizeof chunk)) > 0;) {
        {
            const std::lock_guard<std::mutex> lock(watch->mutex);
            if (watch->output.size() < output_limit)
                watch->output.append(chunk, std::min(count, output_limit - watch->output.size()));
        }
        watch->output_bytes += static_cast<int64_t>(count);
    }
    close_encoder_pipe(pipe);
    finish_reader(watch);
}

// Stops the process when a write has waited for the stall limit: the write
// then fails, its pipe broken.
void watch_writes(std::shared_ptr<EncoderWatch> watch, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(watch->mutex);
    while (!watch->ending) {
        watch->changed.wait_for(lock, std::chrono::milliseconds(50));
        const int64_t started = watch->write_started_ms;
        if (started != 0 && !watch->stalled && now_ms() - started >= limit.count()) {
            watch->stalled = true;
            kill_encoder(watch->id, watch->handle);
        }
    }
}

// Ends the watchdog and waits a little for the readers. The threads hold
// the watch and end on their own: the watchdog within 50 ms, a reader when
// its pipe closes, which a process the program started may put off.
void end_watch(EncoderProcess& process) {
    const std::shared_ptr<EncoderWatch> watch = process.watch;
    if (watch == nullptr) return;
    {
        const std::lock_guard<std::mutex> lock(watch->mutex);
        watch->ending = true;
        watch->changed.notify_all();
    }
    std::unique_lock<std::mutex> lock(watch->mutex);
    watch->changed.wait_for(lock, readers_grace, [&] { return watch->readers_running == 0; });
    process.output = watch->output;
    if (watch->stalled) process.stalled = true;
    lock.unlock();
    process.watch.reset();
}

}  // namespace

std::chrono::milliseconds encoder_stall_limit() {
    if (const char* text = std::getenv("DEMO_FFMPEG_TIMEOUT")) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0 && seconds < 1e6)
            return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    }
    return default_stall_limit;
}

std::string encoder_stall_text() {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(encoder_stall_limit().count()) / 1000.0);
    return text;
}

bool start_encoder(const std::vector<std::string>& args, bool with_input, EncoderProcess& process) {
    intptr_t output = -1, messages = -1;
    process.stalled = false;
    process.output.clear();
    if (!spawn_encoder(args, with_input, process, output, messages)) return false;
    auto watch = std::make_shared<EncoderWatch>();
    watch->program = args.empty() ? "ffmpeg" : args[0];
    watch->id = process.id;
    watch->handle = process.handle;
    watch->readers_running = 2;
    std::thread(pass_on_messages, watch, messages).detach();
    std::thread(keep_output, watch, output).detach();
    std::thread(watch_writes, watch, encoder_stall_limit()).detach();
    process.watch = std::move(watch);
    return true;
}

bool write_encoder_input(EncoderProcess& process, const uint8_t* data, size_t size) {
    if (process.watch == nullptr) return write_encoder_pipe(process, data, size);
    EncoderWatch& watch = *process.watch;
    watch.write_started_ms = now_ms();
    const bool written = write_encoder_pipe(process, data, size);
    watch.write_started_ms = 0;
    if (watch.stalled) {
        process.stalled = true;
        return false;
    }
    return written;
}

bool wait_encoder(EncoderProcess& process, const std::string& growing) {
    close_encoder_input(process);
    if (process.id < 0) {
        end_watch(process);
        return false;
    }
    const auto limit = encoder_stall_limit();
    auto last_progress = Clock::now();
    // Progress is a write to the file, or, with no file to watch, an answer
    // on its standard output up to what is kept of it: a program that
    // talks without end makes none.
    const auto answer = [&] {
        if (!growing.empty() || process.watch == nullptr) return int64_t{0};
        return std::min<int64_t>(process.watch->output_bytes.load(), output_limit);
    };
    uint64_t stamp = growing.empty() ? 0 : encoder_file_stamp(growing);
    int64_t said = answer();
    bool ok = false;
    while (!reap_encoder(process, 100, ok)) {
        const uint64_t now_stamp = growing.empty() ? 0 : encoder_file_stamp(growing);
        const int64_t now_said = answer();
        if (now_stamp != stamp || now_said != said) {
            stamp = now_stamp;
            said = now_said;
            last_progress = Clock::now();
        } else if (Clock::now() - last_progress >= limit) {
            stop_encoder(process);
            process.stalled = true;
            return false;
        }
    }
    end_watch(process);
    return ok && !process.stalled;
}

void stop_encoder(EncoderProcess& process) {
    close_encoder_input(process);
    if (process.id >= 0) {
        kill_encoder(process.id, process.handle);
        bool ok = false;
        reap_encoder(process, -1, ok);
    }
    end_watch(process);
}
