// On Windows the sound's thread is WASAPI's own (wasapi_output.cpp), which
// joins the multimedia scheduler's "Pro Audio" class itself as it starts
// and says so in the sync log: there is nothing to raise from outside.
#include "platform/desktop/realtime_thread.h"

std::string make_thread_realtime(pid_t, int) { return "normal priority (raised by the WASAPI thread itself)"; }

void FeederThread::note_running() {}

bool FeederThread::promote(std::string&) { return false; }
