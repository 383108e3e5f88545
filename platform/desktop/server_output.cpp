// The Linux desktop's sound server as the system's output: PipeWire's own
// library where the server is PipeWire's, PulseAudio's library otherwise.
#include "platform/desktop/server_output.h"

#include "platform/desktop/pipewire_output.h"
#include "platform/desktop/pulse_output.h"
#include "platform/desktop/sync_log.h"

std::unique_ptr<ServerOutput> open_server_output(const SoundFormat& format, ServerOutput::Fill fill,
                                                 ServerOutput::ReportHook hook, void* context, SyncLog& log,
                                                 std::string& reason) {
    // PipeWire's own library times each of its cycles; its pulse server
    // only says where the latest cycle left the stream, so where the server
    // is PipeWire's, PipeWire's library plays.
    if (sound_server_name().rfind("PipeWire", 0) == 0) {
        auto pipewire = std::make_unique<PlayingOutput<PipeWireOutput>>();
        if (pipewire->output.open(format, fill, hook, context, reason)) return pipewire;
        log.line("no PipeWire stream: " + reason);
    }
    auto pulse = std::make_unique<PlayingOutput<PulseOutput>>();
    if (pulse->output.open(format, fill, hook, context, reason)) return pulse;
    return nullptr;
}
