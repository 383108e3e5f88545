#!/bin/bash
# A quick tap of Esc on the show's window ends the show: press and release
# reach the program within one display frame, as from xdotool, a remote
# desktop or a busy machine, and the press must not be lost behind its
# release. Run on a virtual X server:
#   xvfb-run -a esc_tap.sh DEMO SHOW_DIR
# Exits 77 (skipped) when xdotool is missing.
set -u
demo=$1
show=$2
command -v xdotool >/dev/null || { echo "xdotool is not installed (tools/install-deps.sh installs it)"; exit 77; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd "$show" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 \
    "$demo" -loop </dev/null >"$log" 2>&1) &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vexalune$' | head -n 1)
if [ -z "$window" ]; then
    kill -INT $pid 2>/dev/null; wait $pid
    echo "FAIL: the show's window never appeared"; cat "$log"; exit 1
fi
# Let the show run into its first scene, then tap Esc once.
sleep 2
xdotool windowfocus --sync "$window"
xdotool key --delay 0 Escape

for _ in $(seq 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
    kill -INT $pid; wait $pid
    echo "FAIL: the show went on after a quick Esc tap"; cat "$log"; exit 1
fi
wait $pid
status=$?
[ $status -eq 0 ] || { echo "FAIL: status $status"; cat "$log"; exit 1; }
grep -q "Greets go out to:" "$log" || { echo "FAIL: no closing screen"; cat "$log"; exit 1; }
echo "the show ended on the tap with the closing screen"
