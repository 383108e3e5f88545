// Where the music goes: an SDL audio device whose callback renders the
// music, or, with no device, silent rendering paced by the clock. Either
// way the syncs the music engine stamps with output samples are held back
// until the playback clock says those samples are being heard.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/kit_settings.h"
#include "platform/desktop/playback_clock.h"
#include "platform/desktop/sync_schedule.h"
#include "platform/music/music_engine.h"

class AudioOutput {
public:
    // Opens the device the settings name; OutputDevice::none opens nothing
    // and renders silently. False, with a reason, when the device fails.
    bool open(const KitSettings& settings, std::string& reason);
    void close();
    bool silent() const { return device_ == 0; }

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
    void render_silently_until_now();

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100;
    unsigned frame_bytes_ = 4;
    uint8_t silence_ = 0;
    uint32_t buffer_frames_ = 0;

    std::mutex mutex_;  // guards everything below; the device callback takes it
    MusicPlayer* player_ = nullptr;
    SyncSchedule schedule_;
    std::vector<TimedSync> rendered_;
    uint64_t handed_ = 0;  // frames of the current player handed to the device
    PlaybackClock clock_{512, 44100};
    std::chrono::steady_clock::time_point play_start_;
    std::vector<uint8_t> scratch_;
};
