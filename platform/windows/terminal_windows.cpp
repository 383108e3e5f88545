// The Windows console as the show's terminal: keys without echo read as
// console input records and handed on as the bytes a terminal would send
// (Esc, Enter, the arrows' escape sequences, characters in UTF-8), the
// set-up screen drawn with the console's virtual-terminal sequences, and
// the console's modes put back however the program ends. Ctrl+C, Ctrl+Break
// and closing the console ask the show to end the way Esc does (a close is
// also noted for console_closing(): no key is waited for then); a second
// Ctrl+C ends the program at once.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/terminal.h"
#include "platform/desktop/uncaught_exception.h"
#include "platform/windows/console_events.h"

namespace {

constexpr char show_screen[] = "\x1b[?1049h\x1b[?25l";
constexpr char hide_screen[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";
// How long closing the console may wait for the show to end; Windows ends
// the process itself a few seconds after the close.
constexpr DWORD close_wait_ms = 4000;

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;
DWORD saved_in_mode = 0;
DWORD saved_out_mode = 0;
bool out_mode_saved = false;
std::atomic<bool> raw_active{false};
std::atomic<bool> screen_active{false};
std::atomic<bool> redraw_asked{false};
std::atomic<bool> quit_flag{false};
std::atomic<bool> closing{false};
bool handlers_installed = false;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void write_out(const char* text, size_t length) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

void restore_now() {
    if (screen_active.exchange(false)) write_out(hide_screen, sizeof hide_screen - 1);
    if (raw_active.exchange(false)) SetConsoleMode(console_in, saved_in_mode);
    if (out_mode_saved) SetConsoleMode(console_out, saved_out_mode);
}

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (quit_flag.exchange(true)) {
                restore_now();
                ExitProcess(130);
            }
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The main thread ends the show and the process; this thread
            // only has to keep Windows from ending it first.
            closing.store(true);
            quit_flag.store(true);
            Sleep(close_wait_ms);
            return TRUE;
        default: return FALSE;
    }
}

[[noreturn]] void on_terminate() {
    restore_now();
    exit_on_uncaught_exception();
}

void append_utf8(std::string& bytes, wchar_t c) {
    if (c < 0x80) {
        bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A key press as a terminal would send it.
void append_key(std::string& bytes, const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return;
    for (WORD repeat = 0; repeat < (key.wRepeatCount ? key.wRepeatCount : 1); ++repeat) {
        switch (key.wVirtualKeyCode) {
            case VK_ESCAPE: bytes += '\x1b'; break;
            case VK_RETURN: bytes += '\r'; break;
            case VK_UP: bytes += "\x1b[A"; break;
            case VK_DOWN: bytes += "\x1b[B"; break;
            case VK_RIGHT: bytes += "\x1b[C"; break;
            case VK_LEFT: bytes += "\x1b[D"; break;
            default:
                if (key.uChar.UnicodeChar != 0) append_utf8(bytes, key.uChar.UnicodeChar);
                break;
        }
    }
}

// Takes the console input records waiting and returns the bytes of their
// key presses; a changed console size asks for a redraw.
std::string take_records() {
    std::string bytes;
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(console_in, &waiting) && waiting > 0) {
        INPUT_RECORD records[32];
        DWORD count = 0;
        if (!ReadConsoleInputW(console_in, records, 32, &count) || count == 0) break;
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].EventType == KEY_EVENT) append_key(bytes, records[i].Event.KeyEvent);
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) redraw_asked.store(true);
        }
    }
    return bytes;
}

}  // namespace

void terminal_install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    console_in = GetStdHandle(STD_INPUT_HANDLE);
    console_out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::set_terminate(on_terminate);
    std::atexit(restore_now);
    SetConsoleCtrlHandler(on_control, TRUE);
    // Text goes to the console as UTF-8, and escape sequences are drawn.
    SetConsoleOutputCP(CP_UTF8);
    if (is_console(console_out) && GetConsoleMode(console_out, &saved_out_mode)) {
        out_mode_saved = true;
        SetConsoleMode(console_out, saved_out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool terminal_has_keyboard() { return is_console(GetStdHandle(STD_INPUT_HANDLE)); }

bool terminal_can_draw() { return terminal_has_keyboard() && is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

void terminal_enter_raw() {
    if (raw_active || !terminal_has_keyboard()) return;
    terminal_install_handlers();
    if (!GetConsoleMode(console_in, &saved_in_mode)) return;
    // Keys one at a time without echo; Ctrl+C still reaches the handler.
    const DWORD raw = (saved_in_mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE)) |
                      ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    SetConsoleMode(console_in, raw);
    raw_active = true;
}

void terminal_begin_screen() {
    if (screen_active || !is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
    terminal_install_handlers();
    write_out(show_screen, sizeof show_screen - 1);
    screen_active = true;
}

void terminal_end_screen() {
    if (!screen_active.exchange(false)) return;
    write_out(hide_screen, sizeof hide_screen - 1);
}

void terminal_restore() { restore_now(); }

bool terminal_take_redraw_request() { return redraw_asked.exchange(false); }

std::string terminal_read(int timeout_ms) {
    if (!terminal_has_keyboard()) return {};
    terminal_install_handlers();
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        std::string bytes = take_records();
        if (!bytes.empty()) return bytes;
        const ULONGLONG now = GetTickCount64();
        if (now >= end || quit_flag.load()) return {};
        if (WaitForSingleObject(console_in, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0) return {};
    }
}

bool terminal_input_waiting() {
    if (!terminal_has_keyboard()) return false;
    terminal_install_handlers();
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!PeekConsoleInputW(console_in, records, 32, &count)) return false;
    for (DWORD i = 0; i < count; ++i)
        if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) return true;
    // Records that are no key presses are dropped so they do not pile up.
    if (count > 0) take_records();
    return false;
}

bool quit_requested() { return quit_flag.load(); }

bool console_closing() { return closing.load(); }

void request_quit() { quit_flag.store(true); }
