#!/bin/sh
# Starts a real sound server with a null sink in a private runtime directory,
# runs demo through it for a while with its sync log on, and checks the log
# against the server's played position (sync_log_check).
#   sound_server_sync.sh pulseaudio|pipewire DEMO CHECK SHOW_DIR SECONDS MIN_SYNCS [VAR=VALUE...]
# At least MIN_SYNCS syncs and 40 display frames a second must be checked.
# The VAR=VALUE pairs go into demo's environment (PULSE_LATENCY_MSEC=60).
# Exits 77 (skipped) when a server program is not installed.
set -u
mode=$1 demo=$2 check=$3 show=$4 seconds=$5 min_syncs=$6
shift 6
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
demo=$(absolute "$demo") check=$(absolute "$check") show=$(absolute "$show")

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
}

# PipeWire's session manager wants a session bus: run everything on a
# private one.
if [ "$mode" = pipewire ] && [ "${SOUND_TEST_BUS:-}" != private ]; then
    need dbus-run-session pipewire wireplumber pipewire-pulse pactl
    SOUND_TEST_BUS=private exec dbus-run-session -- sh "$0" "$mode" "$demo" "$check" "$show" "$seconds" "$min_syncs" "$@"
fi
[ "$mode" = pulseaudio ] && need pulseaudio pactl

work=$(mktemp -d)
chmod 700 "$work"
pids=""
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$(dirname "$0")/../../../tools/sound_server.sh"
start_sound_server "$mode" "$work"
pactl info | grep -E '^(Server Name|Server Version|Default Sink)'

(cd "$show" && exec env "$@" DEMO_SYNC_LOG="$work/sync.log" TERM=dumb "$demo" -loop </dev/null >"$work/demo.out" 2>&1) &
demo_pid=$!
sleep "$seconds"
kill -INT "$demo_pid"
waited=0
while kill -0 "$demo_pid" 2>/dev/null; do
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ]; then
        echo "demo did not end after Ctrl+C"
        kill -KILL "$demo_pid"
        exit 1
    fi
    sleep 0.1
done
wait "$demo_pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "demo ended with status $status:"
    cat "$work/demo.out"
    exit 1
fi
if [ -n "${SOUND_TEST_KEEP_LOG:-}" ]; then cp "$work/sync.log" "$SOUND_TEST_KEEP_LOG"; fi
if ! "$check" "$work/sync.log" "$min_syncs" $((seconds * 40)); then
    # Keep the evidence beside the test's other output.
    kept="$PWD/sound_server_sync.$mode.$$.log"
    cp "$work/sync.log" "$kept" && echo "the log is kept in $kept"
    exit 1
fi
