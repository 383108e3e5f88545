// The sound kit as the program sees it (platform/sound_kit.h), written once
// for every host: settings, the last error and its message, modules and
// plays checked by handle, the frame timer's callbacks, and the music syncs
// delivered before each frame's retrace callback. The music goes out
// through the sound stream (sound_stream.h), which mixes it and says which
// syncs are heard.
#include "platform/sound_kit.h"

#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/music/music_engine.h"
#include "platform/pc/pc_internal.h"
#include "platform/pc/sound_stream.h"

// The handle the program holds for a loaded module; the kit checks every such pointer against its
// set before it reads the music inside.
struct SoundModule {
    MusicModule* music;
};

namespace {

// All the kit's state in one value, so kit_reset can restore power-on by assigning a fresh Kit
// once close_kit has released what it owns.
struct Kit {
    MixSettings mix;
    int last_error = sound_ok;
    std::string detail;  // more about the last error, for its message
    bool initialised = false;
    int32_t timer_rate = 0;
    SoundTimerCallback timer_callbacks[3] = {};  // before, at and in the retrace
    SoundSyncCallback sync_callback = nullptr;
    // Every module loaded and not yet freed; a pointer not in here is refused with
    // sound_error_bad_handle before it is dereferenced.
    std::set<SoundModule*> modules;
    SoundModule* playing_module = nullptr;
    MusicPlayer* player = nullptr;
    // 0 means nothing plays, so playing() never matches handle 0.
    int32_t play_handle = 0;
    // Only grows, so a stopped play's handle never matches a later one: after plays 1 and 2,
    // stopping 1 fails.
    int32_t last_handle = 0;
};

Kit kit;
// Kept between frames so its capacity is reused; cleared at the start of each kit_frames_passed.
std::vector<TimedSync> heard_syncs;

// Returns false so callers can write return fail(...); calls returning a pointer or a handle pair
// it with nullptr or 0 through the comma operator.
bool fail(int code, std::string detail = {}) {
    kit.last_error = code;
    kit.detail = std::move(detail);
    return false;
}

// Notes the call for a probe and lets it fail the call; false when it did.
bool enter(const std::string& call, const std::string& noted) {
    probe_note(noted);
    const int code = probe_fault(call);
    // Any code other than sound_ok from the probe becomes the last error, with no detail, and the
    // call goes no further.
    return code == sound_ok || fail(code);
}
bool enter(const std::string& call) { return enter(call, call); }

void stop_playing() {
    kit.sync_callback = nullptr;
    // stream_play swaps in silence under the stream's lock and hands back the old player, which
    // the mixer no longer touches; only then may music_stop release it.
    if (kit.player != nullptr) music_stop(stream_play(nullptr));
    kit.player = nullptr;
    kit.playing_module = nullptr;
    kit.play_handle = 0;
}

bool known(SoundModule* module) { return module != nullptr && kit.modules.count(module) != 0; }

bool playing(int32_t play_handle) { return play_handle != 0 && play_handle == kit.play_handle; }

void remove_timer_callbacks() {
    for (SoundTimerCallback& callback : kit.timer_callbacks) callback = nullptr;
    kit.timer_rate = 0;
}

// Stops the play before freeing modules, since the player reads its module's music; calling it
// again finds nothing left to release.
void close_kit() {
    stop_playing();
    remove_timer_callbacks();
    for (SoundModule* module : kit.modules) {
        music_free(module->music);
        delete module;
    }
    kit.modules.clear();
    if (kit.initialised) stream_close();
    kit.initialised = false;
}

}  // namespace

// The rate counts only while a pre-retrace callback is installed; otherwise the host sees 0, as
// with no frame timer.
int32_t kit_timer_rate() { return kit.timer_callbacks[0] != nullptr ? kit.timer_rate : 0; }

void kit_frames_passed(uint32_t frames) {
    heard_syncs.clear();
    // Syncs are taken even when no callback is set, so the stream's queues keep draining; they are
    // then simply dropped.
    stream_take_heard(heard_syncs);
    for (const TimedSync& sync : heard_syncs)
        if (kit.sync_callback != nullptr) kit.sync_callback(sync.value, sync.position, sync.row);
    // Syncs go out once a call, before any timer callback; then each installed callback runs once
    // per frame passed, in slot order: frames = 3 runs before, at, in retrace three times over.
    for (uint32_t i = 0; i < frames; ++i)
        for (SoundTimerCallback callback : kit.timer_callbacks)
            if (callback != nullptr) callback();
}

void kit_close_for_exit() { close_kit(); }

void kit_reset() {
    close_kit();
    kit = Kit{};
}

// Not noted through enter, so a probe cannot make it fail.
void sound_startup() {
    probe_note("sound_startup");
    kit.mix = MixSettings{};
    kit.last_error = sound_ok;
    kit.detail.clear();
}

bool sound_config() {
    if (!enter("sound_config")) return false;
    // Cleared first, so a cancelled setup returns false with sound_ok as the last error, unlike a
    // failed one.
    kit.last_error = sound_ok;
    switch (host_sound_setup(kit.mix)) {
        case HostSetup::accepted: return true;
        case HostSetup::cancelled: return false;
        case HostSetup::failed: break;
    }
    return fail(sound_error_config);
}

int sound_last_error() { return kit.last_error; }

const char* sound_error_message(int code) {
    // Static, so the returned pointer holds only until the next call.
    static std::string message;
    message = sound_error_text(code);
    // The detail belongs to the last error only; asking about another code gives its plain text.
    if (code == kit.last_error && !kit.detail.empty()) message += ": " + kit.detail;
    return message.c_str();
}

int32_t sound_refresh_rate() {
    probe_note("sound_refresh_rate");
    return host_refresh_millihz();
}

bool sound_init() {
    if (!enter("sound_init")) return false;
    // A second init still passes through enter, then succeeds without reopening the stream.
    if (kit.initialised) return true;
    std::string reason;
    if (!stream_open(kit.mix.format, reason)) return fail(sound_error_no_device, reason);
    kit.initialised = true;
    return true;
}

SoundModule* sound_load_module(const char* file_name) {
    if (!enter("sound_load_module")) return nullptr;
    if (!kit.initialised) return fail(sound_error_not_initialised), nullptr;
    std::vector<uint8_t> bytes;
    switch (host_read_file(file_name, music_max_module_bytes, bytes)) {
        case HostRead::ok: break;
        case HostRead::cannot_open: return fail(sound_error_module_open, file_name), nullptr;
        case HostRead::no_memory: return fail(sound_error_no_memory, file_name), nullptr;
        case HostRead::too_big:
            // What is no XM module is said to be so, whatever its size.
            if (!music_has_xm_signature(bytes)) return fail(sound_error_not_xm, file_name), nullptr;
            // Only a file that does carry the XM signature is reported as too big.
            return fail(sound_error_module_too_big, file_name), nullptr;
    }
    int error = sound_ok;
    MusicModule* music = music_load_bytes(std::move(bytes), error);
    if (music == nullptr) return fail(error, file_name), nullptr;
    // Owned by the kit until sound_free_module or close_kit deletes it.
    auto* module = new SoundModule{music};
    kit.modules.insert(module);
    return module;
}

bool sound_set_timer_callbacks(int32_t rate_millihz, bool display_sync, SoundTimerCallback pre_retrace,
                               SoundTimerCallback immediate, SoundTimerCallback in_retrace) {
    const std::string call = "sound_set_timer_callbacks";
    if (!enter(call, call + " " + std::to_string(rate_millihz) + (display_sync ? " sync" : " free") +
                         (immediate != nullptr || in_retrace != nullptr ? " extra-callbacks" : "")))
        return false;
    if (!kit.initialised) return fail(sound_error_not_initialised);
    // A rate of 0 or below fails with detail such as "rate 0 mHz" and leaves the callbacks as they
    // were.
    if (rate_millihz <= 0) return fail(sound_error_timer, "rate " + std::to_string(rate_millihz) + " mHz");
    // The frame timer always runs on the display's own clock; display_sync
    // asks for nothing more.
    kit.timer_callbacks[0] = pre_retrace;
    kit.timer_callbacks[1] = immediate;
    kit.timer_callbacks[2] = in_retrace;
    // All three slots are replaced, so passing nullptr removes a callback installed earlier.
    kit.timer_rate = rate_millihz;
    return true;
}

int32_t sound_play_module(SoundModule* module, bool loop) {
    // The fault is looked up under the plain name whatever the loop flag; only the noted event
    // differs.
    if (!enter("sound_play_module", loop ? "sound_play_module" : "sound_play_module once")) return 0;
    if (!kit.initialised) return fail(sound_error_not_initialised), 0;
    if (!known(module)) return fail(sound_error_bad_handle, "no such module"), 0;
    // The old play ends even when music_start then fails, so a failure leaves nothing playing.
    stop_playing();
    int error = sound_ok;
    MusicPlayer* player = music_start(module->music, kit.mix, loop, error);
    // A player missing with no code given is reported as sound_error_player.
    if (player == nullptr) return fail(error == sound_ok ? sound_error_player : error), 0;
    kit.player = player;
    stream_play(player);
    kit.playing_module = module;
    // Handles start at 1 and grow with each play.
    kit.play_handle = ++kit.last_handle;
    return kit.play_handle;
}

bool sound_set_music_sync(int32_t play_handle, SoundSyncCallback callback) {
    if (!enter(callback != nullptr ? "sound_set_music_sync on" : "sound_set_music_sync off")) return false;
    if (!playing(play_handle)) return fail(sound_error_bad_handle, "no such play");
    // Tied to the current play: stop_playing clears it, so each new play starts without one.
    kit.sync_callback = callback;
    return true;
}

bool sound_stop_module(int32_t play_handle) {
    if (!enter("sound_stop_module")) return false;
    if (!playing(play_handle)) return fail(sound_error_bad_handle, "no such play");
    stop_playing();
    return true;
}

bool sound_free_module(SoundModule* module) {
    if (!enter("sound_free_module")) return false;
    if (!known(module)) return fail(sound_error_bad_handle, "no such module");
    // A module being played is stopped first, so its music is freed only after the mixer has let
    // go of its player.
    if (kit.playing_module == module) stop_playing();
    music_free(module->music);
    kit.modules.erase(module);
    delete module;
    return true;
}

bool sound_remove_timer_callbacks() {
    if (!enter("sound_remove_timer_callbacks")) return false;
    // Unlike close_kit, which clears the callbacks whether or not the kit is open, this requires
    // sound_init first.
    if (!kit.initialised) return fail(sound_error_not_initialised);
    remove_timer_callbacks();
    return true;
}

bool sound_close() {
    if (!enter("sound_close")) return false;
    // Once enter lets it run, closing succeeds even when nothing was opened.
    close_kit();
    return true;
}
