// The sound kit on a desktop: settings from the terminal set-up screen, the
// module played through SDL audio (or silently), and a frame-timer thread
// that delivers each music sync when its row is heard, then the retrace
// callback.
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/audio_output.h"
#include "platform/desktop/desktop_kit.h"
#include "platform/desktop/frame_timer.h"
#include "platform/desktop/kit_settings.h"
#include "platform/desktop/setup_screen.h"
#include "platform/desktop/terminal.h"
#include "platform/music/music_engine.h"
#include "platform/sound_kit.h"

// A loaded module. Its address is the handle callers pass back, and known() accepts only addresses
// still held in kit.modules.
struct SoundModule {
    MusicModule* music;
};

namespace {

struct Kit {
    KitSettings settings;
    int last_error = kit_ok;
    std::string detail;  // more about the last error, for its message
    bool initialised = false;
    // The rate the timer runs at. sound_set_timer_callbacks restarts the timer only when asked for
    // a different one.
    int32_t rate_millihz = vga_refresh_millihz;
    std::set<SoundModule*> modules;
    SoundModule* playing_module = nullptr;
    // 0 means nothing plays. last_handle only grows, so plays get handles 1, 2, 3 and so on, and a
    // stopped play's handle never matches a later one.
    int32_t play_handle = 0;
    int32_t last_handle = 0;
};

Kit kit;
AudioOutput output;
FrameTimer timer;

// Held while callbacks run and while they are changed, so that once an
// operation has removed a callback it is never called again.
std::mutex callbacks_mutex;
// Called in this order on every tick: pre-retrace, immediate, in-retrace.
SoundTimerCallback retrace_callbacks[3] = {};
SoundSyncCallback sync_callback = nullptr;

// Records the error code and its detail for sound_last_error and sound_error_message, then returns
// false. Callers write `return fail(...), nullptr` or `, 0` to return a null handle instead.
bool fail(int code, std::string detail = {}) {
    kit.last_error = code;
    kit.detail = std::move(detail);
    return false;
}

// Runs on the timer thread. Syncs whose row is now heard are taken from the output before the lock
// is held. Each goes to the sync callback in order, then to each retrace callback that is set. The
// static vector keeps its capacity from tick to tick, and only this thread touches it.
void on_timer_tick() {
    static std::vector<TimedSync> due;
    due.clear();
    output.take_due_syncs(due);
    std::lock_guard lock(callbacks_mutex);
    if (sync_callback)
        for (const TimedSync& sync : due) sync_callback(sync.value, sync.position, sync.row);
    for (SoundTimerCallback callback : retrace_callbacks)
        if (callback) callback();
}

void set_sync_callback(SoundSyncCallback callback) {
    std::lock_guard lock(callbacks_mutex);
    sync_callback = callback;
}

// The sync callback is cleared before the player stops, so no sync from the stopped play reaches
// it. The player the output hands back is ended through music_stop.
void stop_playing() {
    set_sync_callback(nullptr);
    if (MusicPlayer* player = output.stop()) music_stop(player);
    kit.playing_module = nullptr;
    kit.play_handle = 0;
}

bool known(SoundModule* module) { return module != nullptr && kit.modules.count(module) != 0; }

}  // namespace

// Resets the settings to their defaults and clears the error. Raw terminal input comes before the
// set-up screen reads keys.
void sound_startup() {
    terminal_install_handlers();
    terminal_enter_raw();
    kit.settings = KitSettings{};
    kit.last_error = kit_ok;
    kit.detail.clear();
}

// The set-up screen works on kit.settings, and the result is true only when it ends accepted.
bool sound_config() {
    kit.last_error = kit_ok;
    return run_setup_screen(kit.settings) == SetupOutcome::accepted;
}

int sound_last_error() { return kit.last_error; }

// The text lives in a static string, so the pointer stays valid only until the next call. The
// detail is added only for the code of the last error.
const char* sound_error_message(int code) {
    static std::string message;
    message = kit_error_text(code);
    if (code == kit.last_error && !kit.detail.empty()) message += ": " + kit.detail;
    return message.c_str();
}

// Always the VGA rate, whatever rate the timer was later given.
int32_t sound_refresh_rate() { return vga_refresh_millihz; }

// A second call after success does nothing. The timer starts at the VGA rate whether the sound
// device works or not, so frames tick either way.
bool sound_init() {
    if (kit.initialised) return true;
    std::string reason;
    if (!output.open(kit.settings, reason)) {
        // A device the user picked by name must work; the system's default
        // may be missing (no sound card, no sound server), and then the show
        // goes on without sound.
        if (kit.settings.device == OutputDevice::named)
            return fail(kit_error_no_device, "\"" + kit.settings.device_name + "\": " + reason);
        std::printf("No usable sound device (%s): the show runs without sound.\n", reason.c_str());
        std::fflush(stdout);
        // The same settings with no device, so the show plays silently.
        KitSettings silent = kit.settings;
        silent.device = OutputDevice::none;
        output.open(silent, reason);
    }
    kit.initialised = true;
    kit.rate_millihz = vga_refresh_millihz;
    timer.start(kit.rate_millihz, on_timer_tick);
    return true;
}

SoundModule* sound_load_module(const char* file_name) {
    if (!kit.initialised) return fail(kit_error_not_initialised), nullptr;
    int error = kit_ok;
    MusicModule* music = music_load(file_name, error);
    if (music == nullptr) return fail(error == kit_ok ? kit_error_module_open : error, file_name), nullptr;
    if (music_sync_commands(music).empty()) {
        std::printf("The module has no sync commands: the show will not end by itself; Esc ends it.\n");
        std::fflush(stdout);
    }
    // The kit owns this until sound_free_module or sound_close deletes it.
    auto* module = new SoundModule{music};
    kit.modules.insert(module);
    return module;
}

bool sound_set_timer_callbacks(int32_t rate_millihz, bool, SoundTimerCallback pre_retrace,
                               SoundTimerCallback immediate, SoundTimerCallback in_retrace) {
    if (!kit.initialised) return fail(kit_error_not_initialised);
    // A zero or negative rate is refused before any callback changes.
    if (rate_millihz <= 0) return fail(kit_error_timer, "rate " + std::to_string(rate_millihz) + " mHz");
    {
        std::lock_guard lock(callbacks_mutex);
        retrace_callbacks[0] = pre_retrace;
        retrace_callbacks[1] = immediate;
        retrace_callbacks[2] = in_retrace;
    }
    // Restarting puts the first tick one period from now, so an unchanged rate keeps the running
    // clock undisturbed.
    if (rate_millihz != kit.rate_millihz) {
        kit.rate_millihz = rate_millihz;
        timer.start(rate_millihz, on_timer_tick);
    }
    return true;
}

int32_t sound_play_module(SoundModule* module, bool loop) {
    if (!kit.initialised) return fail(kit_error_not_initialised), 0;
    if (!known(module)) return fail(kit_error_bad_handle, "no such module"), 0;
    // Whatever played stops first, so a failed start leaves nothing playing.
    stop_playing();
    int error = kit_ok;
    MusicPlayer* player = music_start(module->music, kit.settings.mix, loop, error);
    if (player == nullptr) return fail(error == kit_ok ? kit_error_player : error), 0;
    output.start(player);
    kit.playing_module = module;
    kit.play_handle = ++kit.last_handle;
    return kit.play_handle;
}

bool sound_set_music_sync(int32_t play_handle, SoundSyncCallback callback) {
    // Only the current play's handle is accepted. Handle 0 never is, even when nothing plays.
    if (play_handle == 0 || play_handle != kit.play_handle) return fail(kit_error_bad_handle, "no such play");
    set_sync_callback(callback);
    return true;
}

bool sound_stop_module(int32_t play_handle) {
    if (play_handle == 0 || play_handle != kit.play_handle) return fail(kit_error_bad_handle, "no such play");
    stop_playing();
    return true;
}

bool sound_free_module(SoundModule* module) {
    if (!known(module)) return fail(kit_error_bad_handle, "no such module");
    if (kit.playing_module == module) stop_playing();
    music_free(module->music);
    kit.modules.erase(module);
    delete module;
    return true;
}

// The sync callback and the timer are left alone, so ticks still wake kit_wait_for_frame.
bool sound_remove_timer_callbacks() {
    if (!kit.initialised) return fail(kit_error_not_initialised);
    std::lock_guard lock(callbacks_mutex);
    for (SoundTimerCallback& callback : retrace_callbacks) callback = nullptr;
    return true;
}

bool sound_close() {
    // The timer stops first, so no tick runs while callbacks, modules and the output are taken
    // away.
    timer.stop();
    stop_playing();
    {
        std::lock_guard lock(callbacks_mutex);
        for (SoundTimerCallback& callback : retrace_callbacks) callback = nullptr;
    }
    for (SoundModule* module : kit.modules) {
        music_free(module->music);
        delete module;
    }
    kit.modules.clear();
    output.close();
    kit.initialised = false;
    return true;
}

void kit_wait_for_frame(std::chrono::nanoseconds timeout) { timer.wait_for_tick(timeout); }

bool kit_frame_due() { return timer.tick_waiting(); }

// One tick's length at the current rate. At 70086 mHz it is 10^12 / 70086, which is 14,268,184 ns.
std::chrono::nanoseconds kit_frame_period() { return frame_deadline(1, kit.rate_millihz); }

// Does nothing unless sound_init succeeded and sound_close has not run since.
void kit_close_for_exit() {
    if (kit.initialised) sound_close();
}

DisplayChoice kit_display_choice() { return kit.settings.display; }
