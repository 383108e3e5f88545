// The sound server's stream, with the clock and the mixing taken over while
// the server is lost, and a thread that looks for a server again.
#include "platform/desktop/server_link.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/desktop/realtime_thread.h"
#include "platform/desktop/server_output.h"
#include "platform/desktop/steady_seconds.h"
#include "platform/desktop/sync_log.h"

namespace {

// How long the thread waits between two tries to reach a server.
constexpr std::chrono::seconds retry_every{1};

}  // namespace

// One stream through one server. Its frames count from its own start; the
// music's frame is the stream's plus `offset`, known from the first piece of
// music it takes. Until it owns the music (a stream found while the clock
// runs on its own) it plays silence.
struct ServerLink::Connection {
    ServerLink* link = nullptr;
    // Guarded by the link's mix_mutex_, which the main thread takes only to
    // hand the music over (lost, found again) and to mix while lost.
    bool owns_music = false;
    uint64_t frames = 0;  // stream frames handed over, silence included
    // Set once by the stream's thread; the main thread reads them without
    // the lock, so that the stream's thread never waits on it.
    std::atomic<int64_t> offset = 0;
    std::atomic<bool> offset_known = false;
    // The output's thread that calls fill: made real-time once known.
    FeederThread feeder;
    // Last, so that it closes (and its thread ends) first.
    std::unique_ptr<ServerOutput> output;

    bool lost() const { return output->lost(); }
    uint64_t heard_now(double& seconds) { return output->heard_now(seconds); }
    std::string server() const { return output->server(); }
};

ServerLink::ServerLink() = default;

ServerLink::~ServerLink() { close(); }

void ServerLink::fill(void* connection, void* out, size_t frames) {
    auto& stream = *static_cast<Connection*>(connection);
    stream.feeder.note_running();
    ServerLink& link = *stream.link;
    std::lock_guard lock(link.mix_mutex_);
    if (stream.owns_music) {
        if (!stream.offset_known.load(std::memory_order_relaxed)) {
            stream.offset.store(static_cast<int64_t>(link.mixed_) - static_cast<int64_t>(stream.frames),
                                std::memory_order_relaxed);
            stream.offset_known.store(true, std::memory_order_release);
        }
        link.mix_(out, frames);
        link.mixed_ += frames;
    } else {
        // Unsigned 8-bit silence sits at the middle of the range.
        std::memset(out, link.format_.sixteen_bit ? 0 : 0x80, frames * link.format_.frame_bytes());
    }
    stream.frames += frames;
}

void ServerLink::report(void* connection, const ServerReport& report) {
    static_cast<Connection*>(connection)->link->log_->report(report);
}

std::unique_ptr<ServerLink::Connection> ServerLink::connect(bool owns_music, std::string& reason) {
    auto stream = std::make_unique<Connection>();
    stream->link = this;
    stream->owns_music = owns_music;
    stream->output = open_server_output(format_, &ServerLink::fill, &ServerLink::report, stream.get(), *log_, reason);
    if (stream->output == nullptr) return nullptr;
    log_->line("path server " + stream->server());
    return stream;
}

bool ServerLink::open(const SoundFormat& format, SoundMix mix, SyncLog& log, std::string& reason) {
    close();
    format_ = format;
    mix_ = mix;
    log_ = &log;
    mixed_ = 0;
    given_ = 0;
    lost_ = false;
    stop_seeking_ = false;
    current_ = connect(true, reason);
    if (current_ == nullptr) return false;
    server_ = current_->server();
    open_ = true;
    return true;
}

void ServerLink::close() {
    {
        std::lock_guard lock(seek_mutex_);
        stop_seeking_ = true;
    }
    seek_wake_.notify_all();
    if (seeker_.joinable()) seeker_.join();
    found_.reset();
    current_.reset();
    open_ = false;
    lost_ = false;
}

void ServerLink::lose() {
    lost_ = true;
    lost_at_ = given_;
    silent_.start();
    {
        std::lock_guard lock(mix_mutex_);
        current_->owns_music = false;
    }
    std::fprintf(stderr, "The sound server (%s) was lost: the show goes on without sound.\n", server_.c_str());
    std::fflush(stderr);
    log_->line("lost server " + server_);
    // Closing a stream may wait on the library's thread: the seeker does it.
    if (seeker_.joinable()) seeker_.join();
    {
        std::lock_guard lock(seek_mutex_);
        stop_seeking_ = false;
    }
    seeker_ = std::thread(&ServerLink::keep_trying, this, std::move(current_));
}

void ServerLink::keep_trying(std::unique_ptr<Connection> dead) {
    dead.reset();
    std::unique_lock lock(seek_mutex_);
    while (!seek_wake_.wait_for(lock, retry_every, [this] { return stop_seeking_; })) {
        lock.unlock();
        std::string reason;
        std::unique_ptr<Connection> stream = connect(false, reason);
        lock.lock();
        if (stream != nullptr && !stop_seeking_) {
            found_ = std::move(stream);
            return;
        }
        if (stream != nullptr) {
            lock.unlock();
            return;  // closing: the stream closes as it goes
        }
    }
}

void ServerLink::take_back(std::unique_ptr<Connection> found) {
    if (seeker_.joinable()) seeker_.join();
    current_ = std::move(found);
    {
        std::lock_guard lock(mix_mutex_);
        current_->owns_music = true;
    }
    lost_ = false;
    server_ = current_->server();
    std::fprintf(stderr, "The sound server (%s) answers again: the show goes on with sound.\n", server_.c_str());
    std::fflush(stderr);
}

uint64_t ServerLink::run_on_silently() {
    const auto target = lost_at_ + static_cast<uint64_t>(silent_.played() * format_.rate);
    std::lock_guard lock(mix_mutex_);
    mix_unheard(mix_, format_.frame_bytes(), target, mixed_, scratch_);
    return target;
}

uint64_t ServerLink::heard(double& seconds) {
    if (!open_) {
        seconds = seconds_now();
        return given_;
    }
    if (!lost_ && current_->lost()) lose();
    if (lost_) {
        std::unique_ptr<Connection> found;
        {
            std::lock_guard lock(seek_mutex_);
            found = std::move(found_);
        }
        if (found != nullptr) take_back(std::move(found));
    }
    uint64_t heard = given_;
    if (lost_) {
        seconds = seconds_now();
        heard = run_on_silently();
    } else {
        // The stream's thread is known from its first call for samples.
        if (std::string how; current_->feeder.promote(how)) log_->line("feeder " + how);
        const uint64_t played = current_->heard_now(seconds);
        // Until its first piece of music, a stream found again plays
        // silence, and the clock holds where it stood.
        if (current_->offset_known.load(std::memory_order_acquire)) {
            const int64_t frame = current_->offset.load(std::memory_order_relaxed) + static_cast<int64_t>(played);
            if (frame > 0) heard = static_cast<uint64_t>(frame);
        }
    }
    given_ = std::max(given_, heard);
    return given_;
}
