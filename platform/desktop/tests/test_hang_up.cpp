// The terminal demo runs in hangs up without a SIGHUP reaching demo: the
// terminal's window is closed while the shell above demo ignores SIGHUP
// (the kernel signals only the session's leader). From then on the terminal
// answers with EIO, and demo must end as SIGHUP ends it: at the set-up
// screen, with the show drawn in the terminal, and with no picture at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded 2-core machine to start the show.
constexpr auto start_timeout = std::chrono::seconds(60);
// How long demo may take to notice the hang-up and end.
constexpr auto end_timeout = std::chrono::seconds(10);

struct HangUpCase {
    const char* name;
    const char* term;          // TERM for demo
    bool start_show;           // Enter at the set-up screen
    const char* shown_before;  // what demo writes before the terminal goes
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

// demo in a terminal of its own, under a session leader that ignores
// SIGHUP and waits for it, then reports demo's pid and wait status through a
// pipe.
class TerminalSession {
public:
    explicit TerminalSession(const HangUpCase& c) {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) return;
        winsize size{};
        size.ws_col = 120;
        size.ws_row = 40;
        leader_ = forkpty(&master_, nullptr, nullptr, &size);
        if (leader_ == 0) {
            close(report[0]);
            std::signal(SIGHUP, SIG_IGN);
            const pid_t demo = fork();
            if (demo == 0) {
                std::signal(SIGHUP, SIG_DFL);
                if (chdir(DEMO_SHOW_DIR) != 0) _exit(126);
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                unsetenv("SDL_VIDEODRIVER");
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                setenv("TERM", c.term, 1);
                setenv("COLORTERM", "truecolor", 1);
                execl(DEMO_PROGRAM, DEMO_PROGRAM, static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            [[maybe_unused]] ssize_t written = write(report[1], &demo, sizeof demo);
            while (waitpid(demo, &status, 0) < 0) {
            }
            written = write(report[1], &status, sizeof status);
            _exit(0);
        }
        close(report[1]);
        report_ = report[0];
        if (leader_ > 0 && read(report_, &demo_, sizeof demo_) != sizeof demo_) demo_ = -1;
    }
    ~TerminalSession() {
        if (demo_ > 0) kill(demo_, SIGKILL);
        if (leader_ > 0) {
            kill(leader_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (report_ >= 0) close(report_);
    }
    bool started() const { return leader_ > 0 && demo_ > 0 && master_ >= 0; }

    // Reads what demo writes until `text` has come, or the time is up.
    bool wait_for(const std::string& text) {
        const auto give_up = Clock::now() + start_timeout;
        while (Clock::now() < give_up) {
            if (output_.find(text) != std::string::npos) return true;
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char chunk[65536];
            const ssize_t count = read(master_, chunk, sizeof chunk);
            if (count <= 0) return false;
            output_.append(chunk, static_cast<size_t>(count));
        }
        return false;
    }
    void type(const std::string& keys) { [[maybe_unused]] ssize_t written = write(master_, keys.data(), keys.size()); }

    // Closes the terminal's window: the last hold on the master side goes,
    // and the kernel hangs the terminal up.
    void hang_up() {
        close(master_);
        master_ = -1;
    }

    // demo's wait status once it ended within `limit`, or nothing.
    std::optional<int> demo_status(std::chrono::seconds limit) {
        pollfd ready{report_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(limit).count())) <= 0) return std::nullopt;
        int status = 0;
        if (read(report_, &status, sizeof status) != sizeof status) return std::nullopt;
        demo_ = -1;
        return status;
    }
    const std::string& output() const { return output_; }

private:
    pid_t leader_ = -1;
    pid_t demo_ = -1;
    int master_ = -1;
    int report_ = -1;
    std::string output_;
};

class HangUpWithoutSignal : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpWithoutSignal, EndsDemoAsSighupWould) {
    if (!fs::exists(fs::path(DEMO_SHOW_DIR) / "vexalun4.xm"))
        GTEST_SKIP() << "the show's files are missing from " << DEMO_SHOW_DIR;
    const HangUpCase& c = GetParam();
    TerminalSession session(c);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for("Enter: start the show")) << session.output();
    if (c.start_show) session.type("\r");
    ASSERT_TRUE(session.wait_for(c.shown_before)) << session.output();

    session.hang_up();
    const std::optional<int> status = session.demo_status(end_timeout);
    ASSERT_TRUE(status.has_value()) << "demo still runs " << end_timeout.count() << " s after the hang-up";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP)
        << (WIFEXITED(*status) ? "exited with status " + std::to_string(WEXITSTATUS(*status))
                               : "killed by signal " + std::to_string(WTERMSIG(*status)));
}

INSTANTIATE_TEST_SUITE_P(Where, HangUpWithoutSignal,
                         ::testing::Values(HangUpCase{"set_up_screen", "xterm-256color", false, "Output device"},
                                           // A picture frame: the synchronised update that begins each.
                                           HangUpCase{"show_in_terminal", "xterm-256color", true, "\x1b[?2026h\x1b["},
                                           HangUpCase{"show_without_picture", "dumb", true,
                                                      "running without a picture"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
