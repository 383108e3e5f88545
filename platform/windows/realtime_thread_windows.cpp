// Windows has no sound server for demo.exe to feed (its music goes through
// SDL audio, whose thread SDL raises itself): no thread is ever noted here.
#include "platform/desktop/realtime_thread.h"

std::string make_thread_realtime(pid_t, int) { return "normal priority (no sound server on Windows)"; }

void FeederThread::note_running() {}

bool FeederThread::promote(std::string&) { return false; }
