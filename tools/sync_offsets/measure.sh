#!/bin/sh
# Measures, end to end, how far the show's picture is from its sound at the
# white-flash syncs: demo plays one cycle in a window on a virtual X server
# (Xvfb) through a real sound server with a null sink, the picture is timed
# from the X server and the sound from the sink's monitor, and both are held
# against demo-capture's frame-exact reference (offsets.py says how).
#   tools/sync_offsets/measure.sh pulseaudio|pipewire BUILD OUT [VAR=VALUE...]
# BUILD is the build folder (bin/demo, bin/demo-capture, show/); OUT gets
# the reference (once) and a folder for the run, named after the server and
# the VAR=VALUE pairs, which go into demo's environment
# (PULSE_LATENCY_MSEC=60). Needs Xvfb, python3-pil and the sound servers
# (tools/install-deps.sh test).
set -eu
mode=$1 build=$2 out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$build") out=$(absolute "$out")
mkdir -p "$out/bin"

c++ -O2 -o "$out/bin/monitor_record" "$here/monitor_record.cpp" $(pkg-config --cflags --libs libpulse)
c++ -O2 -o "$out/bin/picture_watch" "$here/picture_watch.cpp" $(pkg-config --cflags --libs x11)

if [ ! -f "$out/ref/sound.wav" ]; then
    rm -rf "$out/ref"
    mkdir -p "$out/ref/frames"
    "$build/bin/demo-capture" --dir "$build/show" --frames "$out/ref/frames" --syncs "$out/ref/syncs.csv" \
        --wav "$out/ref/sound.wav.part" >/dev/null
    mv "$out/ref/sound.wav.part" "$out/ref/sound.wav"
fi

run="$out/$mode"
for pair in "$@"; do run="$run-$pair"; done
rm -rf "$run"
mkdir -p "$run"

if [ "$mode" = pipewire ] && [ "${SYNC_OFFSETS_BUS:-}" != private ]; then
    SYNC_OFFSETS_BUS=private exec dbus-run-session -- sh "$0" "$mode" "$build" "$out" "$@"
fi

work=$(mktemp -d)
chmod 700 "$work"
pids=""
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$here/../sound_server.sh"
start_sound_server "$mode" "$work"
pactl info | grep -E '^(Server Name|Default Sink)' | tee "$run/server.txt"

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$pids $!"
wait_for "Xvfb did not start" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

"$out/bin/monitor_record" "$run/monitor.raw" "$run/monitor.times" &
pids="$pids $!"
"$out/bin/picture_watch" >"$run/picture.txt" &
pids="$pids $!"
sleep 1
(cd "$build/show" && exec env "$@" DEMO_SYNC_LOG="$run/sync.log" TERM=dumb "$build/bin/demo" </dev/null \
    >"$run/demo.out" 2>&1)
sleep 0.5
cleanup
trap - EXIT
/usr/bin/python3 "$here/offsets.py" "$out/ref" "$run" | tee "$run/result.txt"
