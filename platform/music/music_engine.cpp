// The music engine over libxmp: modules, players, and the syncs placed on
// the player's samples tick by tick.
#include "platform/music/music_engine.h"

#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>

struct MusicModule {
    std::vector<uint8_t> bytes;  // the file with its sync commands cleared
    std::vector<SyncCommand> commands;
};

struct MusicPlayer {
    xmp_context context = nullptr;
    const MusicModule* module = nullptr;
    bool loop = true;
    bool ended = false;
    size_t frame_bytes = 4;
    uint8_t silence = 0;
    std::vector<uint8_t> pending;  // samples of the last tick not handed out yet
    size_t pending_at = 0;
    uint64_t produced = 0;  // sample frames the player has made, pending ones included
    uint64_t rendered = 0;  // sample frames handed out
    int total_time_ms = 0;
};

namespace {

int interpolation_mode(Interpolation interpolation) {
    switch (interpolation) {
        case Interpolation::nearest: return XMP_INTERP_NEAREST;
        case Interpolation::linear: return XMP_INTERP_LINEAR;
        case Interpolation::spline: return XMP_INTERP_SPLINE;
    }
    return XMP_INTERP_LINEAR;
}

constexpr char xm_signature[] = "Extended Module: ";

bool load_into(xmp_context context, const MusicModule& module) {
    return xmp_load_module_from_memory(context, module.bytes.data(), static_cast<long>(module.bytes.size())) == 0;
}

bool row_before(const SyncCommand& command, std::pair<uint32_t, uint32_t> key) {
    return std::tie(command.pattern, command.row) < std::tie(key.first, key.second);
}

// Plays one tick into the pending buffer and records the syncs of the row
// when the tick is the first of the row or of one of its pattern-delay
// repeats. libxmp counts the ticks of a delayed row on without restarting,
// so a repeat begins wherever the tick number is a multiple of the speed.
void play_tick(MusicPlayer& player, std::vector<TimedSync>& syncs) {
    if (xmp_play_frame(player.context) != 0) {
        player.ended = true;
        return;
    }
    xmp_frame_info info;
    xmp_get_frame_info(player.context, &info);
    // The loop counter goes up on the first tick played after the end.
    if ((!player.loop && info.loop_count > 0) || info.buffer_size <= 0) {
        player.ended = true;
        return;
    }
    player.total_time_ms = info.total_time;
    if (info.speed > 0 && info.frame % info.speed == 0) {
        const auto& commands = player.module->commands;
        const std::pair<uint32_t, uint32_t> key{static_cast<uint32_t>(info.pattern), static_cast<uint32_t>(info.row)};
        for (auto it = std::lower_bound(commands.begin(), commands.end(), key, row_before);
             it != commands.end() && it->pattern == key.first && it->row == key.second; ++it) {
            syncs.push_back(
                {player.produced, static_cast<uint32_t>(info.pos), it->pattern, it->row, it->channel, it->value});
        }
    }
    const auto* buffer = static_cast<const uint8_t*>(info.buffer);
    player.pending.assign(buffer, buffer + info.buffer_size);
    player.pending_at = 0;
    player.produced += static_cast<uint64_t>(info.buffer_size) / player.frame_bytes;
}

}  // namespace

const char* sound_error_text(int code) {
    switch (code) {
        case sound_ok: return "No error";
        case sound_error_module_open: return "Cannot open the module file";
        case sound_error_not_xm: return "The file is not an XM module";
        case sound_error_module_damaged: return "The XM module is damaged";
        case sound_error_player: return "The module player cannot play the module";
        case sound_error_no_device: return "No usable sound output device";
        case sound_error_not_initialised: return "The sound system is not running";
        case sound_error_bad_handle: return "Unknown module or play handle";
        case sound_error_timer: return "Cannot start the frame timer";
        case sound_error_config: return "The sound set-up failed";
        case sound_error_module_too_big: return "The module file is too large (more than 64 MiB)";
        case sound_error_no_memory: return "Not enough memory";
        default: return "Unknown error";
    }
}

bool music_has_xm_signature(const std::vector<uint8_t>& bytes) {
    constexpr size_t signature_length = sizeof xm_signature - 1;
    return bytes.size() >= signature_length && std::memcmp(bytes.data(), xm_signature, signature_length) == 0;
}

MusicModule* music_load_bytes(std::vector<uint8_t> bytes, int& error) {
    auto* module = new (std::nothrow) MusicModule;
    if (module == nullptr) {
        error = sound_error_no_memory;
        return nullptr;
    }
    module->bytes = std::move(bytes);
    try {
        error = xm_take_sync_commands(module->bytes, module->commands);
    } catch (const std::bad_alloc&) {
        error = sound_error_no_memory;
    }
    if (error == sound_ok) {
        // Loading once here reports a module the player refuses at load
        // time rather than at the start of play.
        xmp_context context = xmp_create_context();
        if (load_into(context, *module))
            xmp_release_module(context);
        else
            error = sound_error_player;
        xmp_free_context(context);
    }
    if (error != sound_ok) {
        delete module;
        return nullptr;
    }
    return module;
}

void music_free(MusicModule* module) { delete module; }

const std::vector<SyncCommand>& music_sync_commands(const MusicModule* module) { return module->commands; }

MusicPlayer* music_start(MusicModule* module, const MixSettings& settings, bool loop, int& error) {
    error = sound_error_player;
    if (module == nullptr) {
        error = sound_error_bad_handle;
        return nullptr;
    }
    const SoundFormat& sound = settings.format;
    if (sound.rate < XMP_MIN_SRATE || sound.rate > XMP_MAX_SRATE) return nullptr;
    int format = 0;
    if (!sound.stereo) format |= XMP_FORMAT_MONO;
    if (!sound.sixteen_bit) format |= XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED;

    auto* player = new MusicPlayer;
    player->module = module;
    player->loop = loop;
    player->frame_bytes = sound.frame_bytes();
    player->silence = sound.silence_byte();
    player->context = xmp_create_context();
    if (!load_into(player->context, *module)) {
        xmp_free_context(player->context);
        delete player;
        return nullptr;
    }
    if (xmp_start_player(player->context, sound.rate, format) != 0) {
        xmp_release_module(player->context);
        xmp_free_context(player->context);
        delete player;
        return nullptr;
    }
    xmp_set_player(player->context, XMP_PLAYER_INTERP, interpolation_mode(settings.interpolation));
    // XM panning is played as the module sets it, without narrowing.
    xmp_set_player(player->context, XMP_PLAYER_MIX, 100);
    xmp_frame_info info;
    xmp_get_frame_info(player->context, &info);
    player->total_time_ms = info.total_time;
    error = sound_ok;
    return player;
}

void music_render(MusicPlayer* player, void* out, size_t frames, std::vector<TimedSync>& syncs) {
    auto* write = static_cast<uint8_t*>(out);
    size_t left = frames * player->frame_bytes;
    while (left > 0) {
        if (player->pending_at < player->pending.size()) {
            const size_t n = std::min(left, player->pending.size() - player->pending_at);
            std::memcpy(write, player->pending.data() + player->pending_at, n);
            player->pending_at += n;
            write += n;
            left -= n;
        } else if (player->ended) {
            std::memset(write, player->silence, left);
            left = 0;
        } else {
            play_tick(*player, syncs);
        }
    }
    player->rendered += frames;
}

uint64_t music_frames_rendered(const MusicPlayer* player) { return player->rendered; }

int music_song_length_ms(const MusicPlayer* player) { return player->total_time_ms; }

const MusicModule* music_player_module(const MusicPlayer* player) { return player->module; }

void music_stop(MusicPlayer* player) {
    if (player == nullptr) return;
    xmp_end_player(player->context);
    xmp_release_module(player->context);
    xmp_free_context(player->context);
    delete player;
}
