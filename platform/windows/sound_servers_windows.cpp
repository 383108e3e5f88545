// Windows has neither PulseAudio nor PipeWire: demo.exe's music goes through
// SDL audio (its WASAPI driver, shared mode), so no sound server is asked
// for and the server outputs can never open.
#include "platform/desktop/pipewire_output.h"
#include "platform/desktop/pulse_output.h"

bool sound_server_wanted() { return false; }

std::string sound_server_name() { return ""; }

bool PulseOutput::open(const SoundFormat&, Fill, ReportHook, void*, std::string& reason) {
    reason = "there is no PulseAudio server on Windows";
    return false;
}

void PulseOutput::close() {}

uint64_t PulseOutput::heard_now(double& seconds) {
    seconds = 0;
    return 0;
}

struct PipeWireOutput::Library {};

PipeWireOutput::PipeWireOutput() = default;

PipeWireOutput::~PipeWireOutput() = default;

bool PipeWireOutput::open(const SoundFormat&, Fill, ReportHook, void*, std::string& reason) {
    reason = "there is no PipeWire on Windows";
    return false;
}

void PipeWireOutput::close() {}

bool PipeWireOutput::is_open() const { return false; }

uint64_t PipeWireOutput::heard_now(double& seconds) {
    seconds = 0;
    return 0;
}
