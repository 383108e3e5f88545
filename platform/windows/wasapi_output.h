// Playback through WASAPI, Windows' own audio API, in shared mode on the
// default output device: a thread of its own, woken by the audio engine
// each period (event-driven), tops the device's buffer up with what `fill`
// renders and reads the device's position clock (IAudioClock: how far the
// device has played, stamped with the performance counter), which feeds
// a heard clock. The clock is read without touching WASAPI, so the frame
// timer never waits on the audio thread, nor the audio thread on it.
// A device that goes away (headphones unplugged, the audio service
// restarted), or stops asking for sound for seconds, makes the output lost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/desktop/fed_clock.h"
#include "platform/desktop/server_output.h"
#include "platform/sound_format.h"

class WasapiOutput {
public:
    ~WasapiOutput() { close(); }
    // Opens the default output device and starts playing what `fill`
    // renders. False with a reason when there is no device or it refuses
    // the stream.
    bool open(const SoundFormat& format, ServerOutput::Fill fill, ServerOutput::ReportHook hook, void* context,
              std::string& reason);
    void close();
    bool is_open() const { return thread_.joinable(); }
    bool lost() const { return lost_; }
    // Frames of the stream heard now; `seconds` is set to now on the steady
    // clock.
    uint64_t heard_now(double& seconds);
    std::string server() const { return "WASAPI"; }
    // The priority the audio thread got ("MMCSS Pro Audio").
    const std::string& feeder() const { return feeder_; }
    // The device's buffer, period and position clock, once open.
    const std::string& device() const { return device_; }

private:
    struct Device;  // the WASAPI objects, used on the audio thread only
    void run();
    bool start(Device& device, std::string& reason);
    bool feed(Device& device);
    void announce(bool opened, const std::string& reason);

    ServerOutput::Fill fill_ = nullptr;
    ServerOutput::ReportHook hook_ = nullptr;
    void* fill_context_ = nullptr;
    SoundFormat format_;
    std::thread thread_;
    void* stop_ = nullptr;  // an event: the thread ends
    std::atomic<bool> lost_ = false;

    // Opening: the thread says how it went.
    std::mutex open_mutex_;
    std::condition_variable opened_;
    enum class Opening { waiting, playing, failed } opening_ = Opening::waiting;
    std::string open_reason_;
    std::string feeder_;
    std::string device_;

    // On the audio thread.
    uint64_t written_ = 0;  // frames handed to the device
    uint64_t last_position_ = 0;
    double last_move_seconds_ = 0;  // when the position last moved on

    FedClock clock_{44100, 0.03};  // the audio thread feeds it, the frame timer reads it
};
