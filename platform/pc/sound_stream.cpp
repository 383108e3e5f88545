// The sound stream: one mixer for every host. The host's device asks for
// samples (from its own thread) or the host pushes them from its frame
// wait; either way they are mixed here, under one lock, and the syncs the
// music engine finds are stamped with the stream sample they fall on and
// queued until the host's clock says that sample is heard.
#include "platform/pc/sound_stream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/host.h"
#include "platform/pc/pc_internal.h"
#include "platform/pc/sync_delivery.h"

namespace {

struct Stream {
    std::mutex mutex;  // the device's thread mixes; the program plays, stops and takes syncs
    SoundFormat format;
    bool open = false;  // only the program's thread reads it
    MusicPlayer* player = nullptr;
    bool player_begins = false;  // the player's first sample is the next one mixed
    uint64_t mixed = 0;          // stream samples mixed so far
    uint64_t player_first = 0;   // the stream sample of the player's first sample
    std::deque<TimedSync> queued;
    std::vector<TimedSync> found;  // the syncs of the piece being mixed
};

Stream stream;

bool by_sample(const TimedSync& a, const TimedSync& b) { return a.sample < b.sample; }

void mix(void* out, size_t frames) {
    std::lock_guard lock(stream.mutex);
    const uint64_t first = stream.mixed;
    stream.mixed += frames;
    if (stream.player == nullptr) {
        std::memset(out, stream.format.silence_byte(), frames * stream.format.frame_bytes());
        return;
    }
    if (stream.player_begins) {
        stream.player_first = first;
        stream.player_begins = false;
    }
    stream.found.clear();
    music_render(stream.player, out, frames, stream.found);
    for (TimedSync& sync : stream.found) sync.sample += stream.player_first;
    probe_mixed(first, frames, stream.found);
    std::stable_sort(stream.found.begin(), stream.found.end(), by_sample);
    for (const TimedSync& sync : stream.found) {
        stream.queued.push_back(sync);
        host_audio_note_sync(SyncStage::mixed, sync);
    }
}

}  // namespace

bool stream_open(const SoundFormat& format, std::string& reason) {
    {
        std::lock_guard lock(stream.mutex);
        stream.format = format;
        stream.player = nullptr;
        stream.mixed = 0;
        stream.queued.clear();
    }
    stream.open = host_audio_open(format, mix, reason);
    return stream.open;
}

MusicPlayer* stream_play(MusicPlayer* player) {
    MusicPlay play{};
    if (player != nullptr) {
        play.has_syncs = !music_sync_commands(music_player_module(player)).empty();
        play.length_ms = music_song_length_ms(player);
    }
    MusicPlayer* previous = nullptr;
    {
        std::lock_guard lock(stream.mutex);
        previous = stream.player;
        stream.player = player;
        stream.player_begins = true;
        stream.queued.clear();
    }
    if (!stream.open) return previous;
    const uint64_t kept = host_audio_music_changed(player != nullptr ? &play : nullptr);
    std::lock_guard lock(stream.mutex);
    stream.mixed = std::min(stream.mixed, kept);
    return previous;
}

void stream_take_heard(std::vector<TimedSync>& due) {
    if (!stream.open) return;
    // A device that cannot say what is heard holds every sync back.
    uint64_t heard = 0;
    if (!host_audio_heard(heard)) return;
    const size_t before = due.size();
    {
        std::lock_guard lock(stream.mutex);
        take_heard_syncs(stream.queued, heard, static_cast<uint64_t>(stream.format.rate), due);
    }
    for (size_t i = before; i < due.size(); ++i) host_audio_note_sync(SyncStage::heard, due[i]);
}

void stream_close() {
    if (!stream.open) return;
    host_audio_close();
    stream.open = false;
    std::lock_guard lock(stream.mutex);
    stream.player = nullptr;
    stream.queued.clear();
}
