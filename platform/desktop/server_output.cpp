// The Linux desktop's sound server as the system's output: PipeWire's own
// library where the server is PipeWire's, PulseAudio's library otherwise.
#include "platform/desktop/server_output.h"

#include "platform/desktop/pipewire_output.h"
#include "platform/desktop/pulse_output.h"
#include "platform/desktop/sync_log.h"

namespace {

template <typename Output>
class Playing final : public ServerOutput {
public:
    bool lost() const override { return output.lost(); }
    uint64_t heard_now(double& seconds) override { return output.heard_now(seconds); }
    std::string server() const override { return output.server(); }

    Output output;
};

}  // namespace

std::unique_ptr<ServerOutput> open_server_output(const SoundFormat& format, ServerOutput::Fill fill,
                                                 ServerOutput::ReportHook hook, void* context, SyncLog& log,
                                                 std::string& reason) {
    // PipeWire's own library times each of its cycles; its pulse server
    // only says where the latest cycle left the stream, so where the server
    // is PipeWire's, PipeWire's library plays.
    if (sound_server_name().rfind("PipeWire", 0) == 0) {
        auto pipewire = std::make_unique<Playing<PipeWireOutput>>();
        if (pipewire->output.open(format, fill, hook, context, reason)) return pipewire;
        log.line("no PipeWire stream: " + reason);
    }
    auto pulse = std::make_unique<Playing<PulseOutput>>();
    if (pulse->output.open(format, fill, hook, context, reason)) return pulse;
    return nullptr;
}
