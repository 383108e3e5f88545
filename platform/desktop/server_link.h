// The stream through the desktop's sound server, kept going when the server
// goes away. While the server plays, its stream pulls the music from the
// mixer and its clock says which frame is heard. When the stream or the
// server is lost (the server killed or ended, the only sink unloaded), one
// line on stderr says so, and from the last frame heard the clock runs on
// the steady clock as the silent device does (holding over a stall of the
// whole program), mixing the music itself, so the syncs keep coming in
// order and the show keeps its time. Every second or so a thread of its own
// tries to reach a server again (a new one, a new default sink); once one
// plays, the music goes on through it from the frame the clock has reached,
// and a second line says so. The main thread never waits on a server's
// library: it reads the clocks, and the thread opens and closes streams.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/heard_clock.h"
#include "platform/desktop/silent_clock.h"
#include "platform/host.h"
#include "platform/sound_format.h"

class SyncLog;

class ServerLink {
public:
    ServerLink();
    ~ServerLink();
    // Plays what `mix` gives through the system's output (the sound
    // server on Linux, WASAPI on Windows: server_output.h). False with a
    // reason when none plays. `log` gets the way
    // taken and the server's timing reports.
    bool open(const SoundFormat& format, SoundMix mix, SyncLog& log, std::string& reason);
    void close();
    bool is_open() const { return open_; }
    // Frames of the music heard now; `seconds` is set to now on the steady
    // clock.
    uint64_t heard(double& seconds);
    // The server played through now, or last ("PipeWire 0.3.65").
    const std::string& server() const { return server_; }

    struct Connection;  // one stream through one server

private:
    static void fill(void* connection, void* out, size_t frames);
    static void report(void* connection, const ServerReport& report);
    std::unique_ptr<Connection> connect(bool owns_music, std::string& reason);
    void lose();
    void take_back(std::unique_ptr<Connection> found);
    uint64_t run_on_silently();
    void keep_trying(std::unique_ptr<Connection> dead);

    bool open_ = false;
    SoundFormat format_;
    SoundMix mix_ = nullptr;
    SyncLog* log_ = nullptr;
    std::string server_;
    std::unique_ptr<Connection> current_;  // the stream playing, or the one lost
    uint64_t given_ = 0;                   // the most heard() has said

    // Lost: the music's clock runs on the steady clock from the frame it had
    // reached.
    bool lost_ = false;
    uint64_t lost_at_ = 0;  // the frame heard when the server was lost
    SilentClock silent_;
    std::vector<uint8_t> scratch_;

    // Guards the mixer's stream and mixed_: a stream's thread and the main
    // thread (while lost) both mix. While a server plays, the main thread
    // leaves it to the stream's thread.
    std::mutex mix_mutex_;
    uint64_t mixed_ = 0;  // frames of the music mixed

    // The thread that closes the lost stream and looks for a server.
    std::thread seeker_;
    std::mutex seek_mutex_;  // guards found_ and stop_seeking_
    std::condition_variable seek_wake_;
    std::unique_ptr<Connection> found_;
    bool stop_seeking_ = false;
};
