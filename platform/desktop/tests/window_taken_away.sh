#!/bin/bash
# Runs demo on a virtual X server of its own and takes its window away:
#   window_taken_away.sh DEMO SHOW_DIR server|client|window|unreachable
# server: the X server ends; client: the window's client is killed from
# outside (xdotool windowkill); window: another client destroys the window
# (xdotool windowclose); unreachable: DISPLAY names a display with no server.
# Checks that demo says so in one plain line and ends with the status the
# README gives (3), or for an unreachable display runs on without a picture
# and without loading a graphics driver, and ends on Ctrl+C with status 0.
set -u
demo=$1 show=$2 how=$3

work=$(mktemp -d)
xvfb=
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    [ -n "$xvfb" ] && kill -TERM "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($how): $*"; echo "--- demo's output"; cat "$work/out"; exit 1; }

for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is not installed (tools/install-deps.sh installs it)"; exit 1; }
done

if [ "$how" = unreachable ]; then
    # A display number no server listens on.
    display=
    for n in $(seq 240 299); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
    done
else
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=:$(cat "$work/display")
fi

cd "$show" || exit 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$demo" -loop </dev/null >"$work/out" 2>&1 &
demo_pid=$!

if [ "$how" = unreachable ]; then
    sleep 3
    kill -0 $demo_pid 2>/dev/null || fail "demo ended by itself"
    grep -q -E 'libLLVM|libEGL|libGL\.' /proc/$demo_pid/maps && fail "a graphics driver was loaded"
    kill -INT $demo_pid
    wait $demo_pid
    status=$?
    demo_pid=
    [ $status -eq 0 ] || fail "status $status after Ctrl+C, expected 0"
    grep -q "^The window cannot be opened (display $display: .*): running without a picture" "$work/out" ||
        fail "no line saying the window cannot be opened"
    grep -q "Greets go out to:" "$work/out" || fail "no closing screen"
    exit 0
fi

window=$(DISPLAY=$display timeout 20 xdotool search --sync --name '^Vexalune$' | head -n 1)
[ -n "$window" ] || fail "no window appeared"
sleep 1
case $how in
    server) kill -TERM $xvfb; wait $xvfb; xvfb= ; expected="The connection to the window's display was lost: the show ends." ;;
    client) DISPLAY=$display xdotool windowkill "$window"; expected="The connection to the window's display was lost: the show ends." ;;
    window) DISPLAY=$display xdotool windowclose "$window"; expected="The window was destroyed from outside: the show ends." ;;
    *) echo "unknown case $how"; exit 2 ;;
esac
for _ in $(seq 100); do kill -0 $demo_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $demo_pid 2>/dev/null && fail "demo still runs 10 s after its window went"
wait $demo_pid
status=$?
demo_pid=
[ $status -eq 3 ] || fail "status $status, expected 3"
[ "$(tail -n 1 "$work/out")" = "$expected" ] || fail "the last line is not \"$expected\""
grep -q -E 'XIO|X Error|BadWindow' "$work/out" && fail "an Xlib message was printed"
exit 0
