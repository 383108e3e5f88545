#!/bin/sh
# Starts a real sound server with a null sink in a private runtime directory,
# runs demo through it for a while with its sync log on, and checks the log
# against the server's played position (sync_log_check). The sink's monitor
# is recorded and its gaps shown (sink_gaps: runs of digital silence of 2 ms
# or more inside the music, which the music itself never has). With
# SOUND_TEST_BUSY set, a busy loop takes a processor, demo runs at nice 10,
# and the music must not break off in the recording.
#   sound_server_sync.sh pulseaudio|pipewire DEMO CHECK GAPS SHOW_DIR SECONDS MIN_SYNCS [VAR=VALUE...]
# At least MIN_SYNCS syncs and 40 display frames a second must be checked.
# The VAR=VALUE pairs go into demo's environment (PULSE_LATENCY_MSEC=60).
# Exits 77 (skipped) when a server program is not installed.
set -u
mode=$1 demo=$2 check=$3 gaps=$4 show=$5 seconds=$6 min_syncs=$7
shift 7
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
demo=$(absolute "$demo") check=$(absolute "$check") gaps=$(absolute "$gaps") show=$(absolute "$show")

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
}

# PipeWire's session manager wants a session bus: run everything on a
# private one.
if [ "$mode" = pipewire ] && [ "${SOUND_TEST_BUS:-}" != private ]; then
    need dbus-run-session pipewire wireplumber pipewire-pulse pactl
    SOUND_TEST_BUS=private exec dbus-run-session -- sh "$0" "$mode" "$demo" "$check" "$gaps" "$show" "$seconds" \
        "$min_syncs" "$@"
fi
[ "$mode" = pulseaudio ] && need pulseaudio pactl
need parecord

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

# The sink's monitor as the listener hears it, from before demo starts, in
# pieces of 200 ms (little is left unwritten when it is stopped, and a
# PipeWire graph keeps the cycle demo's stream asks for), at a real-time
# priority below demo's sound thread where that is allowed, so that the
# busy loop does not make the recording itself drop pieces.
rt=""
chrt -f 2 true 2>/dev/null && rt="chrt -f 2"
recording_began=$(date +%s.%N)
$rt parecord --latency-msec=200 --device=@DEFAULT_MONITOR@ --raw --format=s16le --rate=44100 --channels=2 \
    "$work/heard.raw" &
recorder=$!
pids="$pids $recorder"
nice=0
if [ -n "${SOUND_TEST_BUSY:-}" ]; then
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    nice=10
fi
(cd "$show" && exec nice -n "$nice" env "$@" DEMO_SYNC_LOG="$work/sync.log" TERM=dumb "$demo" -loop </dev/null \
    >"$work/demo.out" 2>&1) &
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
kill "$recorder"
wait "$recorder" 2>/dev/null
recording_ended=$(date +%s.%N)
if [ -n "${SOUND_TEST_KEEP_LOG:-}" ]; then cp "$work/sync.log" "$SOUND_TEST_KEEP_LOG"; fi
if [ -n "${SOUND_TEST_KEEP_RECORDING:-}" ]; then cp "$work/heard.raw" "$SOUND_TEST_KEEP_RECORDING"; fi
failed=0
if ! "$check" "$work/sync.log" "$min_syncs" $((seconds * 40)); then
    # Keep the evidence beside the test's other output.
    kept="$PWD/sound_server_sync.$mode.$$.log"
    cp "$work/sync.log" "$kept" && echo "the log is kept in $kept"
    failed=1
fi
# Where the limits allow it (as root), demo's sound thread must have become
# real-time.
feeder=$(grep '^feeder ' "$work/sync.log")
echo "the sound thread: ${feeder#feeder }"
if chrt -f 3 true 2>/dev/null && [ "$feeder" != "feeder SCHED_FIFO 3" ]; then
    echo "the sound thread did not become real-time, though the limits allow it"
    failed=1
fi
echo "the sink's recording:"
"$gaps" "$work/heard.raw" 2 2 44100
gapped=$?
if [ "$gapped" -ne 0 ] && [ -z "${SOUND_TEST_BUSY:-}" ]; then
    echo "(not held against demo in this run: a buffer the user chose small may run dry)"
elif [ "$gapped" -ne 0 ]; then
    # A PipeWire graph that falls behind its own clock (its machine not run
    # for a while: a virtual machine's host taking the processors) loses
    # cycles, so the recording holds clearly less than the time that passed
    # (in a good run, only the moment before the recorder starts), and its
    # sink runs dry whatever feeds it. (A PulseAudio null sink catches up
    # instead, and its idle monitor gives its first seconds late: no such
    # measure there.)
    recorded=$(($(wc -c <"$work/heard.raw") / 4))
    short=$(echo "$recording_began $recording_ended $recorded" | awk '{ printf "%.2f", $2 - $1 - $3 / 44100 }')
    echo "the recording holds ${short} s less than the time it took"
    if [ "$mode" = pipewire ] && [ "$failed" -eq 0 ] && [ "$(echo "$short" | awk '{ print ($1 > 1.5) }')" -eq 1 ]; then
        echo "skipped: the sound server itself fell behind, so its gaps cannot be told from demo's"
        exit 77
    fi
    echo "the music broke off in the sink's recording"
    failed=1
fi
exit "$failed"
