#!/bin/sh
# The sound server is killed (SIGKILL) some seconds into a one-cycle show
# and started again a few seconds later. The show must say once that it
# lost the server, go on in time without it, take the new server's stream
# when it answers (the program's music reaches the sink again, and the show
# says so once), hold still while the new server is stopped for 5 s (SIGSTOP,
# as a debugger or a hung server stops it), and end in one cycle's time and
# the stop with every sync of demo-capture's cycle delivered, in order, one
# row per display frame.
#   server_killed.sh pulseaudio|pipewire|both DEMO DEMO_CAPTURE SHOW_DIR
# Exits 77 (skipped) when a server program is not installed. "both" runs
# the two servers' shows side by side, each with its own server, folder
# and bus, so that the two take one cycle's time rather than two; it
# fails when either fails and is skipped only when both are.
set -u
if [ "$1" = both ]; then
    shift
    out=$(mktemp -d)
    sh "$0" pulseaudio "$@" >"$out/pulseaudio" 2>&1 &
    first=$!
    sh "$0" pipewire "$@" >"$out/pipewire" 2>&1
    pipewire_status=$?
    wait "$first"
    pulseaudio_status=$?
    for server in pulseaudio pipewire; do
        echo "== $server"
        cat "$out/$server"
    done
    rm -rf "$out"
    echo "pulseaudio: status $pulseaudio_status, pipewire: status $pipewire_status"
    [ "$pulseaudio_status" -eq 77 ] && [ "$pipewire_status" -eq 77 ] && exit 77
    for status in "$pulseaudio_status" "$pipewire_status"; do
        [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit 1
    done
    exit 0
fi
mode=$1 demo=$2 capture=$3 show=$4
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
demo=$(absolute "$demo") capture=$(absolute "$capture") show=$(absolute "$show")
[ -f "$show/vexalun4.xm" ] || { echo "skipped: the show's files are missing from $show"; exit 77; }

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
}
# PipeWire's session manager wants a session bus: run everything on a
# private one.
if [ "$mode" = pipewire ] && [ "${SOUND_TEST_BUS:-}" != private ]; then
    need dbus-run-session pipewire wireplumber pipewire-pulse pactl parec
    SOUND_TEST_BUS=private exec dbus-run-session -- sh "$0" "$mode" "$demo" "$capture" "$show"
fi
[ "$mode" = pulseaudio ] && need pulseaudio pactl parec

work=$(mktemp -d)
chmod 700 "$work"
pids=""
demo_pid=""
cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    for pid in $pids; do kill -CONT "$pid" 2>/dev/null; done
    if [ -n "${SOUND_TEST_KEEP_LOG:-}" ]; then cp "$work/sync.log" "$SOUND_TEST_KEEP_LOG"; fi
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$(dirname "$0")/../../../tools/sound_server.sh"
. "$(dirname "$0")/show_end.sh"

# The syncs of one cycle, in the order the show gets them.
(cd "$show" && "$capture" --syncs "$work/syncs.csv" >/dev/null 2>&1) || { echo "demo-capture failed"; exit 1; }
expected=$(tail -n +2 "$work/syncs.csv" | wc -l)
cycle_seconds=$(tail -n 1 "$work/syncs.csv" | awk -F, '{ printf "%.3f", $1 * 1796 / 125875 }')

start_sound_server "$mode" "$work"
pactl info | grep -E '^(Server Name|Server Version|Default Sink)'

# heard_on_sink: the sink's monitor, recorded for a second, holds sound
# (more than a few bytes that are not zero: the null sink's silence is all
# zero).
heard_on_sink() {
    timeout 1 parec --latency-msec=20 -d null.monitor --raw --format=s16le --rate=44100 --channels=2 >"$work/sink.raw" 2>/dev/null
    [ "$(tr -d '\000' <"$work/sink.raw" | wc -c)" -gt 1000 ]
}
# wait_heard WHAT: the sink hears the program within 15 s, or says WHAT.
wait_heard() {
    tries=0
    until heard_on_sink; do
        tries=$((tries + 1))
        if [ "$tries" -gt 15 ]; then
            echo "$1"
            pactl list sink-inputs
            cat "$work/demo.err"
            exit 1
        fi
    done
}

started=$(date +%s.%N)
(cd "$show" && exec env -u DISPLAY -u WAYLAND_DISPLAY DEMO_SYNC_LOG="$work/sync.log" TERM=dumb \
    "$demo" 1 </dev/null >"$work/demo.out" 2>"$work/demo.err") &
demo_pid=$!
wait_heard "the sink never heard the show"
sleep 12

# The server dies: every process of it.
case "$mode" in
    pulseaudio) server_pids=${pids##* } ;;
    pipewire) server_pids=$pids ;;
esac
echo "killing the server at $(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }') s"
for pid in $server_pids; do kill -KILL "$pid" 2>/dev/null; done
for pid in $server_pids; do wait "$pid" 2>/dev/null; done
pids=""
sleep 5
grep -q "was lost" "$work/demo.err" || { echo "demo did not say the server was lost:"; cat "$work/demo.err"; exit 1; }
kill -0 "$demo_pid" 2>/dev/null || { echo "demo ended with the server"; cat "$work/demo.out" "$work/demo.err"; exit 1; }

# A new server in the same place; the dead one's sockets are left behind.
rm -rf "$work/pipewire-0" "$work/pipewire-0.lock" "$work/pipewire-0-manager" "$work/pipewire-0-manager.lock" \
    "$work/pulse"
start_sound_server "$mode" "$work"
wait_heard "the show's sound did not come back on the new server"
echo "the sink hears the show again at $(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }') s"
pactl list sink-inputs | grep -E 'application.name|Sink:' | head -n 4

# The new server stops for 5 s and goes on.
stop_seconds=5
sleep 10
echo "stopping the server for $stop_seconds s at $(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }') s"
for pid in $pids; do kill -STOP "$pid"; done
sleep "$stop_seconds"
for pid in $pids; do kill -CONT "$pid"; done

wait_show_end
cat "$work/demo.err"
if [ "$status" -ne 0 ]; then
    echo "demo ended with status $status:"
    cat "$work/demo.out"
    exit 1
fi
lost_lines=$(grep -c "was lost" "$work/demo.err")
again_lines=$(grep -c "answers again" "$work/demo.err")
[ "$lost_lines" -eq 1 ] || { echo "the loss was told $lost_lines times, not once"; exit 1; }
[ "$again_lines" -eq 1 ] || { echo "the return was told $again_lines times, not once"; exit 1; }

# Every sync came, in order, one row per display frame. The display time
# each tick less the music heard by then is the clock's lag: it may grow
# only while a server starts (a fresh PulseAudio's null sink says the first
# 1 to 3 s of a stream are still on their way, at the show's start and again
# after the restart; PipeWire's takes a few milliseconds), not while the
# clock runs on without a server, and the show ends in the cycle's time
# plus those starts. While the server is stopped the clock holds (after
# running on for at most a report's worth), so the show lasts the stop
# longer, no more.
awk -v cycle="$cycle_seconds" -v expected="$expected" -v start="$started" -v end="$ended" -v stop="$stop_seconds" '
    $1 == "rate" { rate = $2 }
    $1 == "lost" { lost_lag = lag; lost = 1 }
    $1 == "path" && lost { back_lag = lag }
    $1 == "tick" {
        if (first == "") first = $2
        last = $2; row = ""; lag = ($2 - first) - $3 / rate
        if (held_since == "" || $3 != held_at) { held_at = $3; held_since = $2 }
        if ($2 - held_since > held) held = $2 - held_since
    }
    $1 == "sync" {
        syncs += 1
        if (row != "" && $3 != row) { apart += 1; if (apart <= 5) print "at " $2 " s syncs of two rows came at once: " row " and " $3 }
        if ($3 < previous) { disorder += 1; print "sync for " $3 " came after the one for " previous }
        row = $3; previous = $3
    }
    END {
        shown = last - first
        printf "cycle %.2f s of display frames (music %.2f s), %d syncs (%d expected), demo ran %.1f s\n",
            shown, cycle, syncs, expected, end - start
        printf "lag behind the music: %.3f s when the server was lost, %.3f s when a server answered, %.3f s at the end\n",
            lost_lag, back_lag, lag
        printf "the clock held still for %.2f s at most\n", held
        bad = 0
        if (syncs != expected) { print "not every sync came"; bad = 1 }
        if (apart > 0) { print apart " times syncs of different rows came in one display frame"; bad = 1 }
        if (disorder > 0) bad = 1
        if (back_lag == "") { print "the log shows no server taken up again"; bad = 1 }
        if (back_lag - lost_lag > 0.1 || back_lag - lost_lag < -0.1) { print "the clock lost time without a server"; bad = 1 }
        if (held < stop - 2) { print "the clock did not hold while the server was stopped"; bad = 1 }
        if (lag - back_lag > 4 + stop) { print "the new server took more than 4 s to play, besides the stop"; bad = 1 }
        if (shown < cycle - 1 || shown > cycle + 8 + stop) { print "the show did not end in one cycle'"'"'s time"; bad = 1 }
        exit bad
    }' "$work/sync.log"
