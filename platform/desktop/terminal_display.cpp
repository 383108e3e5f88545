// The show drawn in the terminal: output, frame dropping and resizes.
#include "platform/desktop/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/terminal.h"
#include "platform/desktop/terminal_picture.h"
#include "platform/vga.h"

namespace {

// How long closing waits for a frame the terminal is slow to take.
constexpr auto close_wait = std::chrono::seconds(2);
const std::string begin_synchronised = "\x1b[?2026h";
const std::string end_synchronised = "\x1b[?2026l";
// The pause between tries to hand the terminal more of a frame.
constexpr int write_poll_ms = 1;

int output = -1;
TerminalColours colours = TerminalColours::direct;
TerminalCanvas canvas;
std::vector<TerminalCell> cells;
std::string frame;         // the bytes of the frame being written
size_t frame_written = 0;  // how many of them the terminal has taken
bool changed = false;

// The terminal on standard output, opened again for writing without
// blocking. Its own open file, so the non-blocking flag does not reach the
// standard output that the shell and the program's console text share.
int open_output() {
    constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    if (const char* name = ttyname(STDOUT_FILENO)) fd = open(name, flags);
    if (fd < 0) fd = open("/proc/self/fd/1", flags);
    if (fd >= 0 && isatty(fd) != 1) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Hands the terminal as much of the frame as it takes now; true when the
// whole frame has gone out.
bool write_frame() {
    while (frame_written < frame.size()) {
        const ssize_t count = write(output, frame.data() + frame_written, frame.size() - frame_written);
        if (count > 0) {
            frame_written += static_cast<size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EIO) {
            terminal_hung_up();
        } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The terminal refuses the frame: nothing will take the rest.
            frame_written = frame.size();
        } else {
            break;  // full for now
        }
    }
    if (frame_written < frame.size()) return false;
    frame.clear();
    frame_written = 0;
    return true;
}

// Bytes the terminal's driver still holds for the device (a serial line or
// a console; a pseudo-terminal reports none).
int bytes_queued() {
    int queued = 0;
    if (ioctl(output, TIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

void lay_out() {
    winsize size{};
    if (ioctl(output, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    canvas.reset(terminal_layout(size.ws_col, size.ws_row), colours);
    changed = true;
}

}  // namespace

bool terminal_display_possible() { return isatty(STDOUT_FILENO) == 1 && terminal_shows_colour(std::getenv("TERM")); }

bool terminal_display_open() {
    if (output >= 0) return true;
    if (!terminal_display_possible()) return false;
    output = open_output();
    if (output < 0) return false;
    colours = terminal_colours_for(std::getenv("TERM"), std::getenv("COLORTERM"));
    terminal_begin_screen();
    terminal_take_redraw_request();
    frame.clear();
    frame_written = 0;
    lay_out();
    return true;
}

void terminal_display_close() {
    if (output < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + close_wait;
    while (!write_frame() && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{output, POLLOUT, 0};
        poll(&ready, 1, 10);
    }
    // What the terminal did not take in time is dropped; the screen's end
    // cancels any sequence cut short.
    frame.clear();
    frame_written = 0;
    close(output);
    output = -1;
    terminal_end_screen();
}

void terminal_display_mark_changed() { changed = true; }

void terminal_display_present_if_changed() {
    if (output < 0) return;
    // The terminal still works on the previous frame: skip this one.
    if (!write_frame() || bytes_queued() > 0) return;
    if (terminal_take_redraw_request()) lay_out();
    if (!changed) return;
    changed = false;
    uint32_t palette[256];
    terminal_palette(vga.dac, colours, palette);
    picture_to_cells(vga.memory, palette, canvas.layout(), cells);
    // Terminals that know synchronised output show the frame whole, not
    // half drawn; the others ignore the mode.
    frame = begin_synchronised;
    canvas.draw(cells, frame);
    if (frame.size() == begin_synchronised.size()) {
        frame.clear();  // nothing changed on screen
        return;
    }
    frame += end_synchronised;
    write_frame();
}

void terminal_display_write_while(bool (*keep_going)(), std::chrono::nanoseconds limit) {
    if (output < 0 || frame.empty()) return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Between tries a short sleep rather than a wait for room: a terminal
    // frees room a little at a time, and each wake-up would write only that.
    while (!write_frame() && keep_going() && std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, write_poll_ms);
}
