// The terminal's modes, keys and restoring it on every way out.
#include "platform/desktop/terminal.h"

#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/uncaught_exception.h"

namespace {

constexpr char show_screen[] = "\x1b[?1049h\x1b[?25l";
// Cancels an escape sequence that an interrupted write may have cut short,
// ends a synchronised update it may have left open, resets the colours,
// clears the alternate screen (for terminals without one, this clears what
// was drawn), shows the cursor and leaves the alternate screen.
constexpr char hide_screen[] = "\x18\x1b[?2026l\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";
// How long the rest of an escape sequence may take after its ESC.
constexpr int escape_sequence_ms = 30;
// The most one read of the keys takes in: a paste of any size goes through
// in a few display frames, and memory stays bounded.
constexpr size_t read_limit = 1 << 20;

termios saved_mode;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t screen_active = 0;
volatile sig_atomic_t redraw_asked = 0;
std::atomic<bool> quit_flag{false};
bool handlers_installed = false;

// Only async-signal-safe calls: this also runs inside signal handlers.
void restore_now() {
    if (screen_active) {
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, hide_screen, sizeof hide_screen - 1);
        screen_active = 0;
    }
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        raw_active = 0;
    }
}

void apply_raw_mode() {
    termios raw = saved_mode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void on_interrupt(int) {
    if (quit_flag.load()) {
        restore_now();
        _exit(130);
    }
    quit_flag.store(true);
}

// Termination and crashes: hand the terminal back, then die of the signal.
void on_fatal_signal(int signal_number) {
    restore_now();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// A new terminal size: whatever fills the screen is drawn again.
void on_resize(int) { redraw_asked = 1; }

// Ctrl+Z: hand the terminal back while stopped, take it again on resume.
volatile sig_atomic_t raw_before_stop = 0;
volatile sig_atomic_t screen_before_stop = 0;
void on_continue(int);
void on_stop(int) {
    raw_before_stop = raw_active;
    screen_before_stop = screen_active;
    restore_now();
    std::signal(SIGTSTP, SIG_DFL);
    // Stop right here rather than once the handler returns, so that the
    // terminal is taken again below in every case: after a resume, and
    // when the stop never happens (a process group without a job-control
    // shell ignores it) and the show simply goes on.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    on_continue(SIGCONT);
}
void install(int signal_number, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}
void on_continue(int) {
    install(SIGTSTP, on_stop);
    if (raw_before_stop) {
        apply_raw_mode();
        raw_active = 1;
    }
    if (screen_before_stop && !screen_active) {
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, show_screen, sizeof show_screen - 1);
        screen_active = 1;
        redraw_asked = 1;
    }
}

// An exception nobody caught (memory or threads running out, in any
// thread): hand the terminal back and say what happened, instead of an
// abort.
[[noreturn]] void on_terminate() {
    restore_now();
    exit_on_uncaught_exception();
}

// The input ends with an ESC, or an ESC and one byte, whose sequence may
// still be on its way.
bool escape_cut_short(const std::string& bytes) {
    const size_t size = bytes.size();
    return (size >= 1 && bytes[size - 1] == 0x1B) || (size >= 2 && bytes[size - 2] == 0x1B);
}

}  // namespace

// A terminal that hung up answers every question about it with EIO, even
// when no SIGHUP came (a shell that ignores it does not pass it on): the
// program ends just as SIGHUP ends it, instead of playing on into nothing.
void terminal_hung_up() {
    restore_now();
    std::signal(SIGHUP, SIG_DFL);
    sigset_t hang_up;
    sigemptyset(&hang_up);
    sigaddset(&hang_up, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &hang_up, nullptr);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

namespace {

// Whether standard input is a terminal; one that has hung up ends the
// program.
bool input_is_terminal() {
    if (isatty(STDIN_FILENO) == 1) return true;
    if (errno == EIO) terminal_hung_up();
    return false;
}

}  // namespace

void terminal_install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    std::set_terminate(on_terminate);
    std::atexit(restore_now);
    install(SIGINT, on_interrupt);
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install(signal_number, on_fatal_signal);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    // Resizes come often while a window is dragged: let them restart any
    // system call they interrupt.
    install(SIGWINCH, on_resize, SA_RESTART);
}

bool terminal_has_keyboard() { return input_is_terminal(); }

bool terminal_can_draw() { return terminal_has_keyboard() && isatty(STDOUT_FILENO) == 1; }

void terminal_enter_raw() {
    if (raw_active || !terminal_has_keyboard()) return;
    terminal_install_handlers();
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    apply_raw_mode();
    raw_active = 1;
}

void terminal_begin_screen() {
    if (screen_active || isatty(STDOUT_FILENO) != 1) return;
    terminal_install_handlers();
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, show_screen, sizeof show_screen - 1);
    screen_active = 1;
}

void terminal_end_screen() {
    if (!screen_active) return;
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, hide_screen, sizeof hide_screen - 1);
    screen_active = 0;
}

void terminal_restore() { restore_now(); }

bool terminal_take_redraw_request() {
    if (!redraw_asked) return false;
    redraw_asked = 0;
    return true;
}

std::string terminal_read(int timeout_ms) {
    std::string bytes;
    if (!terminal_has_keyboard()) return bytes;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int wait = timeout_ms;
    // Everything that is waiting is taken, so that a key typed after a long
    // paste is not held back behind it.
    while (bytes.size() < read_limit && poll(&input, 1, wait) > 0) {
        char chunk[4096];
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(chunk, static_cast<size_t>(count));
            wait = escape_cut_short(bytes) ? escape_sequence_ms : 0;
            continue;
        }
        if (count < 0 && errno == EIO) terminal_hung_up();
        if (count == 0) {
            // The end of the input: a terminal that hung up says so here,
            // and one that did not (a Ctrl+D in line mode) still leaves
            // nobody to press Esc.
            input_is_terminal();
            request_quit();
        }
        break;
    }
    return bytes;
}

bool terminal_input_waiting() {
    if (!terminal_has_keyboard()) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN);
}

bool quit_requested() { return quit_flag.load(); }

void request_quit() { quit_flag.store(true); }
