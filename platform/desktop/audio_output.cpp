// The desktop's sound device: the sound server's stream, SDL audio or a
// silent device, each asking the emulated PC's mixer for the stream and
// saying which of its frames is heard now.
#include "platform/desktop/audio_output.h"

#include <algorithm>

#include "platform/desktop/quiet_stderr.h"
#include "platform/desktop/steady_seconds.h"

namespace {

// A small device buffer keeps what is mixed close to what is heard: about
// 12 ms at 44100 Hz.
uint16_t buffer_frames_for(int rate) { return rate <= 24000 ? 256 : 512; }

}  // namespace

bool AudioOutput::open(const SetupChoice& choice, const SoundFormat& format, SoundMix mix, std::string& reason) {
    format_ = format;
    mix_ = mix;
    {
        std::lock_guard lock(mutex_);
        handed_ = 0;
        clock_ = PlaybackClock(buffer_frames_for(format.rate), format.rate);
    }
    silent_.start();
    log_.open_from_environment();
    log_.line("rate " + std::to_string(format.rate));
    path_ = SoundPath::silent;
    if (choice.device == OutputDevice::none) {
        log_.line("path silent");
        return true;
    }
    // The system's default device is the sound server's, where one answers:
    // it says when each frame is heard. Devices picked by name are SDL's.
    std::string server_reason;
    if (choice.device == OutputDevice::system_default && sound_server_wanted() &&
        server_.open(format, mix, log_, server_reason)) {
        path_ = SoundPath::server;
        return true;
    }
    if (!server_reason.empty()) log_.line("no server: " + server_reason);
    if (!open_sdl(choice, reason)) {
        // The sound server was the way to go: its failure comes first
        // (gone since the set-up screen saw it, say), SDL's try second.
        if (!server_reason.empty())
            reason = (choice.sound_server.empty() ? server_reason
                                                  : choice.sound_server + " is gone (" + server_reason + ")") +
                     "; SDL audio: " + reason;
        return false;
    }
    path_ = SoundPath::sdl;
    log_.line("path sdl");
    return true;
}

bool AudioOutput::open_sdl(const SetupChoice& choice, std::string& reason) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = format_.rate;
    wanted.format = format_.sixteen_bit ? AUDIO_S16SYS : AUDIO_U8;
    wanted.channels = static_cast<Uint8>(format_.channels());
    wanted.samples = buffer_frames_for(format_.rate);
    wanted.callback = &AudioOutput::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    const char* name = choice.device == OutputDevice::named ? choice.device_name.c_str() : nullptr;
    // No changes allowed: SDL converts if the device wants another format,
    // so the callback always gets the format the music is mixed in.
    device_ = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        clock_ = PlaybackClock(obtained.samples, format_.rate);
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    server_.close();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    path_ = SoundPath::silent;
    mix_ = nullptr;
    log_.close();
}

void SDLCALL AudioOutput::fill(void* self, Uint8* stream, int length) {
    auto& output = *static_cast<AudioOutput*>(self);
    const size_t frames = static_cast<size_t>(length) / output.format_.frame_bytes();
    output.mix_(stream, frames);
    std::lock_guard lock(output.mutex_);
    output.handed_ += frames;
    output.clock_.handed_over(output.handed_, seconds_now());
}

void AudioOutput::mix_silently_until_now() {
    const auto target = static_cast<uint64_t>(silent_.played() * format_.rate);
    mix_unheard(mix_, format_.frame_bytes(), target, handed_, scratch_);
}

uint64_t AudioOutput::heard() {
    const double now = seconds_now();
    uint64_t heard = 0;
    switch (path_) {
        case SoundPath::silent: {
            std::lock_guard lock(mutex_);
            if (mix_ != nullptr) mix_silently_until_now();
            heard = handed_;
            break;
        }
        case SoundPath::sdl: {
            std::lock_guard lock(mutex_);
            heard = clock_.heard(now);
            break;
        }
        case SoundPath::server: {
            double server_now = now;
            heard = server_.heard(server_now);
            asked_ = server_now;
            log_.tick(server_now, heard);
            return heard;
        }
    }
    asked_ = now;
    log_.tick(now, heard);
    return heard;
}

void AudioOutput::note_sync(SyncStage stage, const TimedSync& sync) {
    if (!log_.active()) return;
    if (stage == SyncStage::mixed)
        log_.queued(sync.sample);
    else
        log_.delivered(asked_, sync.sample);
}
