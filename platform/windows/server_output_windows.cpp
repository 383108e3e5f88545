// Windows' own output for demo.exe's music: WASAPI on the default device.
// SDL audio stays the way when WASAPI cannot play, or when SDL_AUDIODRIVER
// names another of SDL's drivers.
#include <windows.h>
// After windows.h:
#include <mmdeviceapi.h>

#include <cctype>
#include <cstdlib>
#include <thread>

#include "platform/desktop/server_output.h"
#include "platform/desktop/sync_log.h"
#include "platform/windows/wasapi_output.h"

namespace {

// There is a default output device. Asked on a thread of its own, in the
// multithreaded apartment, so that the calling thread's COM is left as it
// was (SDL sets up the main thread's).
bool default_device_present() {
    bool present = false;
    std::thread asking([&present] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        IMMDeviceEnumerator* enumerator = nullptr;
        if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                       reinterpret_cast<void**>(&enumerator)))) {
            IMMDevice* device = nullptr;
            if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))) {
                present = true;
                device->Release();
            }
            enumerator->Release();
        }
        CoUninitialize();
    });
    asking.join();
    return present;
}

}  // namespace

bool sound_server_wanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver == nullptr || *driver == '\0') return true;
    std::string name(driver);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "wasapi";
}

std::string sound_server_name() { return default_device_present() ? "WASAPI" : ""; }

std::unique_ptr<ServerOutput> open_server_output(const SoundFormat& format, ServerOutput::Fill fill,
                                                 ServerOutput::ReportHook hook, void* context, SyncLog& log,
                                                 std::string& reason) {
    auto wasapi = std::make_unique<PlayingOutput<WasapiOutput>>();
    if (!wasapi->output.open(format, fill, hook, context, reason)) return nullptr;
    log.line("feeder " + wasapi->output.feeder());
    log.line("device " + wasapi->output.device());
    return wasapi;
}
