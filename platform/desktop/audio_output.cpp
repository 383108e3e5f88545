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
    if (settings.device == OutputDevice::none) return true;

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
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

MusicPlayer* AudioOutput::start(MusicPlayer* player) {
    std::lock_guard lock(mutex_);
    MusicPlayer* previous = player_;
    player_ = player;
    schedule_.clear();
    handed_ = 0;
    clock_.reset();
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
    output.handed_ += frames;
    output.clock_.handed_over(output.handed_, seconds_now());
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
    uint64_t heard = 0;
    if (device_ == 0) {
        render_silently_until_now();
        heard = handed_;
    } else {
        heard = clock_.heard(seconds_now());
    }
    schedule_.take_due(heard, due);
}
