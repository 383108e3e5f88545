// The sound stream: one mixer for every host. The host's device asks for
// samples (from its own thread) or the host pushes them from its frame
// wait; either way they are mixed here, under one lock, and the syncs the
// music engine finds are stamped with the stream sample they fall on and
// queued until the host's clock says that sample is heard.
//
// The device's thread has a deadline: it must never wait for the program's
// thread, which a busy machine may not run for a while. So the program's
// thread takes the lock only to change the music (a play or a stop); the
// syncs go from the mixer to it through a queue without a lock, and it
// keeps those not heard yet on its own side.
#include "platform/pc/sound_stream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/host.h"
#include "platform/lock_free_queue.h"
#include "platform/pc/pc_internal.h"
#include "platform/pc/sync_delivery.h"

namespace {

// Far more syncs than a piece of music holds between two frame waits.
constexpr size_t sync_queue_size = 1024;

struct Stream {
    std::mutex mutex;  // the device's thread mixes; the program plays and stops
    SoundFormat format;
    bool open = false;  // only the program's thread reads it
    MusicPlayer* player = nullptr;
    bool player_begins = false;  // the player's first sample is the next one mixed
    uint64_t mixed = 0;          // stream samples mixed so far
    uint64_t player_first = 0;   // the stream sample of the player's first sample
    std::vector<TimedSync> found;  // the syncs of the piece being mixed
    LockFreeQueue<TimedSync, sync_queue_size> mixed_syncs;  // from the mixer to the program's thread
    std::deque<TimedSync> queued;  // the program's thread's: mixed, not heard yet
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
        // Full only when the program's thread has not run for many
        // seconds; the sync is then lost, as a sync for music it skipped.
        (void)stream.mixed_syncs.put(sync);
        host_audio_note_sync(SyncStage::mixed, sync);
    }
}

// On the program's thread: the syncs the mixer found join those waiting to
// be heard.
void take_mixed_syncs() {
    TimedSync sync;
    while (stream.mixed_syncs.take(sync)) stream.queued.push_back(sync);
}

// On the program's thread, with the lock held: the syncs of music mixed
// before now are dropped.
void drop_mixed_syncs() {
    stream.mixed_syncs.drop_all();
    stream.queued.clear();
}

}  // namespace

bool stream_open(const SoundFormat& format, std::string& reason) {
    {
        std::lock_guard lock(stream.mutex);
        stream.format = format;
        stream.player = nullptr;
        stream.mixed = 0;
        drop_mixed_syncs();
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
        drop_mixed_syncs();
    }
    if (!stream.open) return previous;
    const uint64_t kept = host_audio_music_changed(player != nullptr ? &play : nullptr);
    std::lock_guard lock(stream.mutex);
    stream.mixed = std::min(stream.mixed, kept);
    return previous;
}

void stream_take_heard(std::vector<TimedSync>& due) {
    if (!stream.open) return;
    // Taken in even while the device cannot say what is heard, so that the
    // queue never fills; and again after asking, as a device that pushes
    // may mix up to the present moment when asked.
    take_mixed_syncs();
    // A device that cannot say what is heard holds every sync back.
    uint64_t heard = 0;
    if (!host_audio_heard(heard)) return;
    take_mixed_syncs();
    const size_t before = due.size();
    take_heard_syncs(stream.queued, heard, static_cast<uint64_t>(stream.format.rate), due);
    for (size_t i = before; i < due.size(); ++i) host_audio_note_sync(SyncStage::heard, due[i]);
}

void stream_close() {
    if (!stream.open) return;
    host_audio_close();
    stream.open = false;
    std::lock_guard lock(stream.mutex);
    stream.player = nullptr;
    drop_mixed_syncs();
}
