// The system's own sound output behind ServerLink: on Linux the desktop's
// sound server (PipeWire's own library where the server is PipeWire's,
// PulseAudio's library otherwise), on Windows WASAPI. Each plays a stream
// that its own thread fills through `fill`, says which frame of it is heard
// now without waiting on that thread, and says when it is lost for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop/heard_clock.h"
#include "platform/sound_format.h"

class SyncLog;

// The system's output is tried unless SDL_AUDIODRIVER asks for another of
// SDL's drivers than the one for that same output.
bool sound_server_wanted();
// The output's name for the set-up screen and the sync log ("PulseAudio
// 16.1", "PipeWire 0.3.65", "WASAPI"), or empty when there is none.
std::string sound_server_name();

class ServerOutput {
public:
    // Renders `frames` sample frames into `out`; called on the output's thread.
    using Fill = void (*)(void* context, void* out, size_t frames);
    // Called on the output's thread with each timing report, for the sync log.
    using ReportHook = void (*)(void* context, const ServerReport& report);

    virtual ~ServerOutput() = default;
    // Nothing will play any more: the server or the device is gone.
    virtual bool lost() const = 0;
    // Frames of the stream heard now; `seconds` is set to now on the steady
    // clock.
    virtual uint64_t heard_now(double& seconds) = 0;
    // What plays the stream ("PulseAudio 16.1", "WASAPI").
    virtual std::string server() const = 0;
};

// One output library's stream as a ServerOutput: `Output` has open(),
// lost(), heard_now() and server() of the same meaning.
template <typename Output>
class PlayingOutput final : public ServerOutput {
public:
    bool lost() const override { return output.lost(); }
    uint64_t heard_now(double& seconds) override { return output.heard_now(seconds); }
    std::string server() const override { return output.server(); }

    Output output;
};

// Starts playing what `fill` renders in `format` on the system's default
// output. Null with a reason when nothing plays; `log` gets the ways tried.
std::unique_ptr<ServerOutput> open_server_output(const SoundFormat& format, ServerOutput::Fill fill,
                                                 ServerOutput::ReportHook hook, void* context, SyncLog& log,
                                                 std::string& reason);
