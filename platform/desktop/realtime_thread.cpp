// Asking for real-time priority: the scheduler directly, or RTKit over
// D-Bus.
#include "platform/desktop/realtime_thread.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// RTKit grants real-time only to a process that limits its real-time
// threads' unbroken running (RLIMIT_RTTIME), so that one caught in a loop
// is stopped instead of freezing the machine; it allows 200 ms at most.
constexpr rlim_t rtkit_time_limit_usec = 200000;
constexpr int rtkit_timeout_ms = 500;

bool set_fifo(pid_t tid, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // SCHED_RESET_ON_FORK: a process the thread might start does not
    // inherit the priority.
    return sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

bool ask_rtkit(pid_t tid, int priority, std::string& why) {
    rlimit limit{};
    // RTKit refuses a process whose RTTIME limit is unlimited or above 200 ms, so both the soft
    // and hard limits are lowered to that; a limit already at or below it is left alone, and a
    // failing setrlimit is not checked here but only shows as RTKit's refusal.
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > rtkit_time_limit_usec)) {
        limit.rlim_cur = limit.rlim_max = rtkit_time_limit_usec;
        setrlimit(RLIMIT_RTTIME, &limit);
    }
    DBusError error;
    dbus_error_init(&error);
    // A private connection, so that closing it below touches no shared bus connection of the
    // process.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (bus == nullptr) {
        why = std::string("no system bus: ") + (error.message ? error.message : "?");
        dbus_error_free(&error);
        return false;
    }
    // Otherwise the library would end the whole process if the system bus dropped the connection.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool granted = false;
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                                     "org.freedesktop.RealtimeKit1", "MakeThreadRealtime");
    dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    dbus_uint32_t wanted = static_cast<dbus_uint32_t>(priority);
    if (call != nullptr &&
        dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &wanted, DBUS_TYPE_INVALID)) {
        // Blocks for up to 500 ms; an error reply or a timeout comes back as null with `error`
        // filled in, and any reply at all counts as granted.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, rtkit_timeout_ms, &error);
        if (reply != nullptr) {
            granted = true;
            dbus_message_unref(reply);
        } else {
            why = std::string("RTKit: ") + (error.message ? error.message : "no answer");
        }
    }
    if (call != nullptr) dbus_message_unref(call);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return granted;
}

}  // namespace

std::string make_thread_realtime(pid_t tid, int priority) {
    if (set_fifo(tid, priority)) return "SCHED_FIFO " + std::to_string(priority);
    // Read at once, since the D-Bus calls below may overwrite errno.
    const std::string refused = std::strerror(errno);
    std::string why;
    if (ask_rtkit(tid, priority, why)) {
        // RTKit picks the policy itself, so the thread's scheduler is read back; any policy other
        // than SCHED_FIFO is reported as SCHED_RR.
        const int policy = sched_getscheduler(tid);
        return std::string(policy == SCHED_FIFO ? "SCHED_FIFO " : "SCHED_RR ") + std::to_string(priority) +
               " through RTKit";
    }
    return "normal priority (SCHED_FIFO: " + refused + "; " + why + ")";
}

void FeederThread::note_running() {
    // Only the first callback records its thread; later calls cost one relaxed load.
    if (tid_.load(std::memory_order_relaxed) == 0)
        tid_.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_relaxed);
}

bool FeederThread::promote(std::string& how) {
    const pid_t tid = tid_.load(std::memory_order_relaxed);
    // Zero means no callback has run yet; a thread already promoted is not asked for again.
    if (tid == 0 || tid == promoted_) return false;
    promoted_ = tid;
    how = make_thread_realtime(tid, feeder_realtime_priority);
    return true;
}
