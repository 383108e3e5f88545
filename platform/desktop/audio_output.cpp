#include "platform/desktop/audio_output.h"

#include <algorithm>
#include <cstring>

#include "platform/desktop/quiet_stderr.h"

namespace {

using clock = std::chrono::steady_clock;

// A small device buffer keeps what is mixed close to what is heard: about
// 12 ms at 44100 Hz.
uint16_t buffer_frames_for(int rate) { return rate <= 24000 ? 256 : 512; }

// Silent rendering goes in pieces of this many frames.
constexpr size_t silent_chunk_frames = 2048;

double seconds_since(clock::time_point then) { return std::chrono::duration<double>(clock::now() - then).count(); }

double seconds_now() { return std::chrono::duration<double>(clock::now().time_since_epoch()).count(); }

}  // namespace

bool AudioOutput::open(const KitSettings& settings, std::string& reason) {
    rate_ = settings.mix.rate;
    frame_bytes_ = (settings.mix.stereo ? 2u : 1u) * (settings.mix.sixteen_bit ? 2u : 1u);
    silence_ = settings.mix.sixteen_bit ? 0 : 0x80;
    log_.open_from_environment();
    log_.line("rate " + std::to_string(rate_));
    path_ = SoundPath::silent;
    if (settings.device == OutputDevice::none) {
        log_.line("path silent");
        return true;
    }
    // The system's default device is the sound server's, where one answers:
    // it says when each frame is heard. Devices picked by name are SDL's.
    std::string server_reason;
    if (settings.device == OutputDevice::system_default && sound_server_wanted()) {
        // PipeWire's own library times each of its cycles; its pulse
        // server only says where the latest cycle left the stream, so
        // where the server is PipeWire's, PipeWire's library plays.
        if (sound_server_name().rfind("PipeWire", 0) == 0) {
            if (pipewire_.open(settings.mix, &AudioOutput::fill_stream, &AudioOutput::log_report, this,
                               server_reason)) {
                path_ = SoundPath::server;
                log_.line("path server " + pipewire_.server());
                return true;
            }
            log_.line("no PipeWire stream: " + server_reason);
        }
        if (server_.open(settings.mix, &AudioOutput::fill_stream, &AudioOutput::log_report, this, server_reason)) {
            path_ = SoundPath::server;
            log_.line("path server " + server_.server());
            return true;
        }
    }
    if (!server_reason.empty()) log_.line("no server: " + server_reason);
    if (!open_sdl(settings, reason)) return false;
    path_ = SoundPath::sdl;
    log_.line("path sdl");
    return true;
}

bool AudioOutput::open_sdl(const KitSettings& settings, std::string& reason) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rate_;
    wanted.format = settings.mix.sixteen_bit ? AUDIO_S16SYS : AUDIO_U8;
    wanted.channels = settings.mix.stereo ? 2 : 1;
    wanted.samples = buffer_frames_for(rate_);
    wanted.callback = &AudioOutput::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    const char* name = settings.device == OutputDevice::named ? settings.device_name.c_str() : nullptr;
    // No changes allowed: SDL converts if the device wants another format,
    // so the callback always gets the format the music is rendered in.
    device_ = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    buffer_frames_ = obtained.samples;
    clock_ = PlaybackClock(buffer_frames_, rate_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    pipewire_.close();
    server_.close();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    path_ = SoundPath::silent;
    stream_frames_ = 0;
    first_frame_ = 0;
    log_.close();
}

MusicPlayer* AudioOutput::start(MusicPlayer* player) {
    std::lock_guard lock(mutex_);
    MusicPlayer* previous = player_;
    player_ = player;
    schedule_.clear();
    handed_ = 0;
    clock_.reset();
    first_frame_ = stream_frames_;
    play_start_ = clock::now();
    return previous;
}

MusicPlayer* AudioOutput::stop() { return start(nullptr); }

void SDLCALL AudioOutput::fill(void* self, Uint8* stream, int length) {
    auto& output = *static_cast<AudioOutput*>(self);
    std::lock_guard lock(output.mutex_);
    const size_t frames = static_cast<size_t>(length) / output.frame_bytes_;
    if (output.player_ == nullptr) {
        std::memset(stream, output.silence_, static_cast<size_t>(length));
        return;
    }
    output.rendered_.clear();
    music_render(output.player_, stream, frames, output.rendered_);
    output.schedule_.add(output.rendered_);
    if (output.log_.active())
        for (const TimedSync& sync : output.rendered_) output.log_.queued(sync.sample);
    output.handed_ += frames;
    output.clock_.handed_over(output.handed_, seconds_now());
}

void AudioOutput::fill_stream(void* self, void* out, size_t frames) {
    auto& output = *static_cast<AudioOutput*>(self);
    std::lock_guard lock(output.mutex_);
    output.stream_frames_ += frames;
    if (output.player_ == nullptr) {
        std::memset(out, output.silence_, frames * output.frame_bytes_);
        return;
    }
    output.rendered_.clear();
    music_render(output.player_, out, frames, output.rendered_);
    output.schedule_.add(output.rendered_);
    if (output.log_.active())
        for (const TimedSync& sync : output.rendered_) output.log_.queued(output.first_frame_ + sync.sample);
}

void AudioOutput::log_report(void* self, const ServerReport& report) {
    static_cast<AudioOutput*>(self)->log_.report(report);
}

void AudioOutput::render_silently_until_now() {
    const auto target = static_cast<uint64_t>(seconds_since(play_start_) * rate_);
    scratch_.resize(silent_chunk_frames * frame_bytes_);
    while (handed_ < target) {
        const size_t frames = std::min<uint64_t>(silent_chunk_frames, target - handed_);
        rendered_.clear();
        music_render(player_, scratch_.data(), frames, rendered_);
        schedule_.add(rendered_);
        handed_ += frames;
    }
}

void AudioOutput::take_due_syncs(std::vector<TimedSync>& due) {
    std::lock_guard lock(mutex_);
    if (player_ == nullptr) return;
    double now = seconds_now();
    uint64_t heard = 0;
    uint64_t stream_heard = 0;
    switch (path_) {
        case SoundPath::silent:
            render_silently_until_now();
            heard = handed_;
            break;
        case SoundPath::sdl: heard = clock_.heard(now); break;
        case SoundPath::server:
            stream_heard = pipewire_.is_open() ? pipewire_.heard_now(now) : server_.heard_now(now);
            heard = stream_heard > first_frame_ ? stream_heard - first_frame_ : 0;
            break;
    }
    const size_t before = due.size();
    schedule_.take_due(heard, due);
    if (log_.active()) {
        log_.tick(now, path_ == SoundPath::server ? stream_heard : heard);
        for (size_t i = before; i < due.size(); ++i) log_.delivered(now, first_frame_ + due[i].sample);
    }
}
