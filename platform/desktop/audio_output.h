// Where the stream goes: the desktop's sound server (PipeWire, or
// PulseAudio), which says when each frame is heard (and, should the server
// be lost, a clock that runs on as the silent device's until a server
// answers again); an SDL audio device,
// whose requests for more give an estimate of it; or, with no device, a
// silent one that takes the stream as fast as the steady clock runs (but
// holds over a stall of the whole program, as a real device's position
// holds while nothing feeds it). Every
// way the device asks the emulated PC's mixer for the samples and answers
// which stream frame is heard now.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/playback_clock.h"
#include "platform/desktop/server_link.h"
#include "platform/desktop/server_output.h"
#include "platform/desktop/setup_choice.h"
#include "platform/desktop/silent_clock.h"
#include "platform/desktop/sync_log.h"
#include "platform/host.h"

enum class SoundPath { server, sdl, silent };

class AudioOutput {
public:
    // Opens the device chosen, in `format`, to play what `mix` gives;
    // OutputDevice::none opens nothing and plays silently. False, with a
    // reason, when the device fails.
    bool open(const SetupChoice& choice, const SoundFormat& format, SoundMix mix, std::string& reason);
    void close();
    SoundPath path() const { return path_; }

    // Stream frames heard now. Without a device it first takes the stream
    // from the mixer up to the present moment.
    uint64_t heard();
    // For the sync log, when DEMO_SYNC_LOG names one.
    void note_sync(SyncStage stage, const TimedSync& sync);
    // For the sync log: the display frames a frame wait saw pass.
    void note_display_frames(uint64_t count) { log_.frames(count); }

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    bool open_sdl(const SetupChoice& choice, std::string& reason);
    void mix_silently_until_now();

    SoundPath path_ = SoundPath::silent;
    SDL_AudioDeviceID device_ = 0;
    ServerLink server_;
    SyncLog log_;
    SoundFormat format_;
    SoundMix mix_ = nullptr;
    SilentClock silent_;  // the silent device's clock
    double asked_ = 0;  // when heard() was last asked, on the steady clock

    std::mutex mutex_;     // guards what follows: the SDL device's thread hands over
    uint64_t handed_ = 0;  // stream frames handed to the SDL or the silent device
    PlaybackClock clock_{512, 44100};
    std::vector<uint8_t> scratch_;
};
