// demo.exe's entry point. The show's files are read from the current folder
// when it holds the module, else from the folder demo.exe is in (a shortcut
// or a command prompt elsewhere), and the system's timers are asked for
// millisecond resolution while the show runs: Windows' default tick of
// 15.6 ms would make the 70.086 Hz frame wait stutter. Started by a
// double-click, demo.exe has a console of its own, which Windows closes as
// soon as the program ends: the closing screen then waits for a key.
#include <windows.h>
#include <timeapi.h>

#include <cstdlib>
#include <string>

#include "driver/demo.h"
#include "platform/file_system.h"
#include "platform/windows/console_events.h"
#include "platform/windows/wide_text.h"

namespace {

// Whether this process is the only one on its console (it was made for us,
// not inherited from a command prompt).
bool console_is_ours() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Set when Ctrl+C, Ctrl+Break or closing the console ends the wait for a key.
HANDLE wait_ended = nullptr;

// At the closing screen's prompt Ctrl+C and Ctrl+Break are keys like any
// other (the show is over: there is nothing left to stop at once); a close
// ends the wait too, while the terminal's handler keeps Windows from ending
// the process before it has exited.
BOOL WINAPI on_control_at_prompt(DWORD event) {
    SetEvent(wait_ended);
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Keeps the closing screen on view until a key is pressed. Not when the
// console is being closed: nobody would see it.
void wait_for_a_key() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (console_closing() || !GetConsoleMode(input, &mode)) return;
    wait_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wait_ended == nullptr) return;
    SetConsoleCtrlHandler(on_control_at_prompt, TRUE);
    static const char prompt[] = "\nPress a key to close this window.";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), prompt, sizeof prompt - 1, &written, nullptr);
    FlushConsoleInputBuffer(input);
    const HANDLE waits[] = {input, wait_ended};
    for (;;) {
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count)) return;
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Registered first, so it runs after every other exit handler (the
    // console's modes are back by then).
    if (console_is_ours()) std::atexit(wait_for_a_key);
    if (!fs_exists("vexalun4.xm")) {
        const std::string folder = fs_program_folder();
        if (!folder.empty()) SetCurrentDirectoryW(widen(folder).c_str());
    }
    timeBeginPeriod(1);
    const int status = demo_main(argc, argv);
    timeEndPeriod(1);
    return status;
}
