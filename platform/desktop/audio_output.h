// Where the music goes: the desktop's sound server (PipeWire, or PulseAudio), which says when each
// frame is heard; an SDL audio device, whose requests for more give an
// estimate of it; or, with no device, silent rendering paced by the clock.
// Every way the syncs the music engine stamps with output samples are held
// back until those samples are being heard.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/kit_settings.h"
#include "platform/desktop/pipewire_output.h"
#include "platform/desktop/playback_clock.h"
#include "platform/desktop/pulse_output.h"
#include "platform/desktop/sync_log.h"
#include "platform/desktop/sync_schedule.h"
#include "platform/music/music_engine.h"

enum class SoundPath { server, sdl, silent };

class AudioOutput {
public:
    // Opens the device the settings name; OutputDevice::none opens nothing
    // and renders silently. False, with a reason, when the device fails.
    bool open(const KitSettings& settings, std::string& reason);
    void close();
    bool silent() const { return path_ == SoundPath::silent; }
    SoundPath path() const { return path_; }

    // Plays this player from its first frame; the previous one, if any, is
    // handed back to be stopped.
    MusicPlayer* start(MusicPlayer* player);
    // Stops playing and hands the player back (nullptr when none played).
    MusicPlayer* stop();

    // Called at every display frame: moves the syncs whose samples are
    // being heard now into `due`. Without a device it first renders the
    // music up to the present moment.
    void take_due_syncs(std::vector<TimedSync>& due);

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    static void fill_stream(void* self, void* out, size_t frames);
    static void log_report(void* self, const ServerReport& report);
    bool open_sdl(const KitSettings& settings, std::string& reason);
    void render_silently_until_now();

    SoundPath path_ = SoundPath::silent;
    SDL_AudioDeviceID device_ = 0;
    PipeWireOutput pipewire_;  // where the sound server is PipeWire's
    PulseOutput server_;       // any other sound server
    SyncLog log_;
    int rate_ = 44100;
    unsigned frame_bytes_ = 4;
    uint8_t silence_ = 0;
    uint32_t buffer_frames_ = 0;

    std::mutex mutex_;  // guards everything below; the device callback takes it
    MusicPlayer* player_ = nullptr;
    SyncSchedule schedule_;
    std::vector<TimedSync> rendered_;
    uint64_t handed_ = 0;         // frames of the current player handed to the device
    uint64_t stream_frames_ = 0;  // frames handed to the server since the stream began
    uint64_t first_frame_ = 0;    // the stream frame at which the current player began
    PlaybackClock clock_{512, 44100};
    std::chrono::steady_clock::time_point play_start_;
    std::vector<uint8_t> scratch_;
};
