// Drives demo.exe's console for tests/windows/case_console.sh, under Wine.
//
//   console_driver share REPORT SYNC_LOG EVENT PROGRAM [ARG...]
//     Runs PROGRAM on this process's console, if it has one, as a command
//     prompt would. EVENT "none" leaves the console's keys to whoever types
//     them (Ctrl+C among them); "break" or "close" is delivered to PROGRAM
//     once SYNC_LOG holds a sync, and "ctrl-c-twice" is Ctrl+C delivered
//     twice, 100 ms apart. This process stays through every event.
//
//   console_driver own REPORT SYNC_LOG EVENT PROGRAM [ARG...]
//     Runs PROGRAM on a new console of its own, as a double-click does (its
//     window is on the X display; the test types there). EVENT is "close",
//     delivered once SYNC_LOG holds a sync.
//
// REPORT gets PROGRAM's status, what became of the event, how many
// milliseconds PROGRAM took to end after it (at most 15 s are waited, then
// PROGRAM is ended with status 99) and, for "share", the console's input
// and output modes before and after PROGRAM ran (ffffffff: no console).
#include <stdio.h>
#include <string.h>
#include <windows.h>

static BOOL WINAPI stay(DWORD event) {
    (void)event;
    return TRUE;
}

static int holds_sync(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    char line[256];
    int found = 0;
    while (!found && fgets(line, sizeof line, file)) found = strncmp(line, "sync ", 5) == 0;
    fclose(file);
    return found;
}

// Waits up to 60 s for the show's first sync; false when PROGRAM ended first.
static int wait_for_sync(const char* path, HANDLE process) {
    for (int i = 0; i < 600; ++i) {
        if (holds_sync(path)) return 1;
        if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) return 0;
    }
    return 0;
}

static int start(char** argv, DWORD flags, PROCESS_INFORMATION* info) {
    char line[4096] = "";
    size_t used = 0;
    for (char** arg = argv; *arg; ++arg) {
        const size_t length = strlen(*arg);
        if (used + length + 4 >= sizeof line) return 0;
        used += (size_t)sprintf(line + used, "%s\"%s\"", arg == argv ? "" : " ", *arg);
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    return CreateProcessA(NULL, line, NULL, NULL, FALSE, flags, NULL, NULL, &startup, info);
}

// Windows hands a console control event to a process as a new thread
// started at kernelbase's CtrlRoutine with the event as its argument; the
// system DLLs lie at the same address in every process. (Wine's
// GenerateConsoleCtrlEvent sends Ctrl+C only, and its console window does
// not send the close event.)
static const char* deliver(HANDLE process, DWORD event) {
    FARPROC routine = GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine");
    if (!routine) return "no-CtrlRoutine";
    HANDLE thread =
        CreateRemoteThread(process, NULL, 0, (LPTHREAD_START_ROUTINE)(void*)routine, (LPVOID)(ULONG_PTR)event, 0, NULL);
    if (!thread) return "refused";
    CloseHandle(thread);
    return "sent";
}

static DWORD mode_of(const wchar_t* name) {
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    DWORD mode = 0xFFFFFFFF;
    if (handle == INVALID_HANDLE_VALUE) return mode;
    if (!GetConsoleMode(handle, &mode)) mode = 0xFFFFFFFF;
    CloseHandle(handle);
    return mode;
}

static int run(int own, char** argv) {
    const char* report = argv[0];
    const char* sync_log = argv[1];
    const char* event = argv[2];
    SetConsoleCtrlHandler(stay, TRUE);
    const DWORD in_before = mode_of(L"CONIN$");
    const DWORD out_before = mode_of(L"CONOUT$");
    PROCESS_INFORMATION info;
    if (!start(argv + 3, own ? CREATE_NEW_CONSOLE : 0, &info)) {
        fprintf(stderr, "cannot start %s: error %lu\n", argv[3], GetLastError());
        return 2;
    }
    const char* outcome = "none";
    if (strcmp(event, "none") != 0) {
        if (!wait_for_sync(sync_log, info.hProcess)) {
            outcome = "no-sync";
        } else if (strcmp(event, "ctrl-c-twice") == 0) {
            outcome = deliver(info.hProcess, CTRL_C_EVENT);
            Sleep(100);
            if (strcmp(outcome, "sent") == 0) outcome = deliver(info.hProcess, CTRL_C_EVENT);
        } else {
            outcome = deliver(info.hProcess, strcmp(event, "break") == 0 ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT);
        }
    }
    const ULONGLONG asked = GetTickCount64();
    const DWORD waited = WaitForSingleObject(info.hProcess, strcmp(event, "none") == 0 ? INFINITE : 15000);
    const ULONGLONG ended = GetTickCount64();
    if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 99);
    DWORD status = 0;
    GetExitCodeProcess(info.hProcess, &status);
    FILE* file = fopen(report, "wb");
    if (!file) return 2;
    fprintf(file, "status %lu\nevent %s\nms %llu\n", status, outcome, ended - asked);
    if (!own)
        fprintf(file, "in %lx %lx\nout %lx %lx\n", in_before, mode_of(L"CONIN$"), out_before, mode_of(L"CONOUT$"));
    fclose(file);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 6 && (strcmp(argv[1], "share") == 0 || strcmp(argv[1], "own") == 0))
        return run(strcmp(argv[1], "own") == 0, argv + 2);
    fprintf(stderr, "usage: console_driver share|own REPORT SYNC_LOG EVENT PROGRAM [ARG...]\n");
    return 2;
}
