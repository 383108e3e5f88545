// The WASAPI stream's audio thread: opening the default device, topping
// its buffer up at each of the engine's events, and the position reports.
#include "platform/windows/wasapi_output.h"

#include <windows.h>
// After windows.h:
#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cstdio>

#include "platform/desktop/device_position.h"
#include "platform/desktop/steady_seconds.h"

namespace {

// The device buffer asked for: the stream's latency, which the heard clock
// makes up for. Generous, to ride out a busy machine: the thread tops it up
// every period (10 ms), so a late wake-up has most of it to use up.
constexpr REFERENCE_TIME buffer_100ns = 200 * 10'000;
// The clock runs on from a report for at most this long, or three of the
// device's periods, before it waits for the next.
constexpr double least_run_on_limit = 0.03;
// A device that asks for nothing this long, or whose position stands still
// this long while it has sound to play, no longer plays.
constexpr DWORD silent_device_ms = 2000;
constexpr double stalled_device_seconds = 2.0;

// The performance counter in 100 ns units (as IAudioClock stamps its
// positions) and the steady clock, read one right after the other.
ClockPair clocks_now() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const double steady = seconds_now();
    const auto count = static_cast<uint64_t>(counter.QuadPart);
    return {count / frequency * 10'000'000 + count % frequency * 10'000'000 / frequency, steady};
}

std::string failure(const char* what, HRESULT result) {
    if (result == AUDCLNT_E_DEVICE_INVALIDATED) return std::string(what) + ": the device is gone";
    if (result == AUDCLNT_E_SERVICE_NOT_RUNNING) return std::string(what) + ": the audio service is not running";
    if (result == E_NOTFOUND) return "there is no sound output device";
    char code[32];
    std::snprintf(code, sizeof code, " (0x%08lx)", static_cast<unsigned long>(result));
    return what + std::string(code);
}

template <typename Interface>
void release(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

struct WasapiOutput::Device {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    IAudioClock* clock = nullptr;
    HANDLE wake = nullptr;  // the engine's event: it wants more
    UINT32 buffer_frames = 0;
    uint64_t frequency = 1;  // of the position clock
    bool started = false;

    ~Device() {
        if (started) client->Stop();
        release(clock);
        release(render);
        release(client);
        release(device);
        release(enumerator);
        if (wake != nullptr) CloseHandle(wake);
    }
};

bool WasapiOutput::open(const SoundFormat& format, ServerOutput::Fill fill, ServerOutput::ReportHook hook,
                        void* context, std::string& reason) {
    close();
    fill_ = fill;
    hook_ = hook;
    fill_context_ = context;
    format_ = format;
    written_ = 0;
    last_position_ = 0;
    lost_ = false;
    clock_.restart(format.rate, least_run_on_limit);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr) return reason = "no event", false;
    opening_ = Opening::waiting;
    thread_ = std::thread(&WasapiOutput::run, this);
    std::unique_lock lock(open_mutex_);
    opened_.wait(lock, [this] { return opening_ != Opening::waiting; });
    if (opening_ == Opening::playing) return true;
    lock.unlock();
    reason = open_reason_;
    close();
    return false;
}

void WasapiOutput::close() {
    if (thread_.joinable()) {
        SetEvent(stop_);
        thread_.join();
    }
    if (stop_ != nullptr) CloseHandle(stop_);
    stop_ = nullptr;
}

uint64_t WasapiOutput::heard_now(double& seconds) {
    return clock_.heard([&seconds] { return seconds = seconds_now(); });
}

void WasapiOutput::announce(bool opened, const std::string& reason) {
    {
        std::lock_guard lock(open_mutex_);
        open_reason_ = reason;
        opening_ = opened ? Opening::playing : Opening::failed;
    }
    opened_.notify_all();
}

void WasapiOutput::run() {
    // The WASAPI objects live and die on this thread, in the process's
    // multithreaded apartment (the main thread's may be SDL's).
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The sound's deadline comes first: the multimedia scheduler's "Pro
    // Audio" class, else the highest normal priority.
    DWORD task_index = 0;
    HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task_index);
    if (task != nullptr) {
        feeder_ = "MMCSS Pro Audio";
    } else {
        const DWORD refused = GetLastError();
        const bool raised = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
        feeder_ = std::string(raised ? "THREAD_PRIORITY_TIME_CRITICAL" : "normal priority") +
                  " (MMCSS refused: error " + std::to_string(refused) + ")";
    }
    {
        Device device;
        std::string reason;
        if (FAILED(com)) {
            announce(false, failure("COM", com));
        } else if (!start(device, reason)) {
            announce(false, reason);
        } else {
            announce(true, "");
            const HANDLE waits[2] = {stop_, device.wake};
            for (;;) {
                const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, silent_device_ms);
                if (woke == WAIT_OBJECT_0) break;
                if (woke != WAIT_OBJECT_0 + 1 || !feed(device)) {
                    lost_ = true;
                    // Nothing more plays: wait to be closed.
                    WaitForSingleObject(stop_, INFINITE);
                    break;
                }
            }
        }
    }
    if (task != nullptr) AvRevertMmThreadCharacteristics(task);
    if (SUCCEEDED(com)) CoUninitialize();
}

bool WasapiOutput::start(Device& device, std::string& reason) {
    HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(&device.enumerator));
    if (FAILED(result)) return reason = failure("no device enumerator", result), false;
    result = device.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device.device);
    if (FAILED(result)) return reason = failure("no default output device", result), false;
    result =
        device.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&device.client));
    if (FAILED(result)) return reason = failure("the device gives no audio client", result), false;

    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format_.channels());
    wave.nSamplesPerSec = static_cast<DWORD>(format_.rate);
    wave.wBitsPerSample = format_.sixteen_bit ? 16 : 8;
    wave.nBlockAlign = static_cast<WORD>(format_.frame_bytes());
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    // The engine converts the stream to its own mix format (float, the
    // device's rate) where they differ, with its default resampler.
    const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                        AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    result = device.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, buffer_100ns, 0, &wave, nullptr);
    if (FAILED(result)) return reason = failure("the device refused the stream", result), false;
    device.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (device.wake == nullptr) return reason = "no event", false;
    if (FAILED(result = device.client->SetEventHandle(device.wake)) ||
        FAILED(result = device.client->GetBufferSize(&device.buffer_frames)) ||
        FAILED(result =
                   device.client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&device.render))) ||
        FAILED(result = device.client->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&device.clock))))
        return reason = failure("the stream could not be set up", result), false;
    UINT64 frequency = 0;
    if (FAILED(result = device.clock->GetFrequency(&frequency)) || frequency == 0)
        return reason = failure("the device has no position clock", result), false;
    device.frequency = frequency;
    REFERENCE_TIME period = 0;
    if (SUCCEEDED(device.client->GetDevicePeriod(&period, nullptr)))
        clock_.set_run_on_limit(std::max(least_run_on_limit, 3 * static_cast<double>(period) * 1e-7));
    char described[128];
    std::snprintf(described, sizeof described, "buffer %u frames, period %.1f ms, position clock %llu Hz",
                  static_cast<unsigned>(device.buffer_frames), static_cast<double>(period) * 1e-4,
                  static_cast<unsigned long long>(frequency));
    device_ = described;

    // The whole buffer filled before the device starts, then topped up.
    if (!feed(device)) return reason = "the device took no sound", false;
    if (FAILED(result = device.client->Start())) return reason = failure("the device did not start", result), false;
    device.started = true;
    last_move_seconds_ = seconds_now();
    return true;
}

bool WasapiOutput::feed(Device& device) {
    UINT32 waiting = 0;
    if (FAILED(device.client->GetCurrentPadding(&waiting))) return false;
    const UINT32 frames = device.buffer_frames - std::min(waiting, device.buffer_frames);
    if (frames > 0) {
        BYTE* data = nullptr;
        if (FAILED(device.render->GetBuffer(frames, &data))) return false;
        fill_(fill_context_, data, frames);
        if (FAILED(device.render->ReleaseBuffer(frames, 0))) return false;
        written_ += frames;
        clock_.handed_over(written_);
    }
    if (!device.started) return true;
    UINT64 position = 0;
    UINT64 counter = 0;
    if (FAILED(device.clock->GetPosition(&position, &counter))) return false;
    const ClockPair now = clocks_now();
    // The device has taken all that was handed over but what was waiting
    // in its buffer; with nothing waiting, it has run dry.
    const ServerReport report = device_report({position, device.frequency, counter}, now, format_.rate,
                                              written_ - frames - waiting, waiting > 0);
    clock_.report(report);
    if (hook_) hook_(fill_context_, report);
    if (position != last_position_ || waiting == 0) {
        last_position_ = position;
        last_move_seconds_ = now.steady_seconds;
    }
    return now.steady_seconds - last_move_seconds_ < stalled_device_seconds;
}
