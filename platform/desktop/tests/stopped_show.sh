#!/bin/sh
# One cycle of the show without sound, stopped for five seconds in the
# middle (as Ctrl+Z, a debugger or a suspended laptop stop it), must go on
# from where it stood: the cycle lasts its length plus the stop, every sync
# of demo-capture's cycle comes, in order, and no two syncs of different
# rows reach the program at the same display frame (a scene keeps only the
# last value it is given in a frame).
#   stopped_show.sh DEMO DEMO_CAPTURE SHOW_DIR
set -u
demo=$1 capture=$2 show=$3
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
demo=$(absolute "$demo") capture=$(absolute "$capture") show=$(absolute "$show")
[ -f "$show/vexalun4.xm" ] || { echo "skipped: the show's files are missing from $show"; exit 77; }

work=$(mktemp -d)
demo_pid=""
cleanup() {
    [ -n "$demo_pid" ] && kill -CONT "$demo_pid" 2>/dev/null && kill -KILL "$demo_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$(dirname "$0")/show_end.sh"

# The syncs of one cycle, in the order the show gets them.
(cd "$show" && "$capture" --syncs "$work/syncs.csv" >/dev/null 2>&1) || { echo "demo-capture failed"; exit 1; }
expected=$(tail -n +2 "$work/syncs.csv" | wc -l)
cycle_seconds=$(tail -n 1 "$work/syncs.csv" | awk -F, '{ printf "%.3f", $1 * 1796 / 125875 }')

# No window system, no terminal, no sound: SDL's audio asked for a driver
# that does not exist skips the sound servers, and the show plays silently
# on the steady clock.
mkdir -m 700 "$work/run"
start=$(date +%s.%N)
(cd "$show" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/run" \
    SDL_AUDIODRIVER=no-such-driver TERM=dumb LSAN_OPTIONS=detect_leaks=0 DEMO_SYNC_LOG="$work/sync.log" \
    "$demo" 1 </dev/null >"$work/demo.out" 2>&1) &
demo_pid=$!
sleep 20
kill -STOP "$demo_pid"
sleep 5
kill -CONT "$demo_pid"
wait_show_end
end=$ended
if [ "$status" -ne 0 ]; then
    echo "demo ended with status $status:"
    cat "$work/demo.out"
    exit 1
fi
grep -q "No usable sound device" "$work/demo.out" || { echo "demo found a sound device:"; cat "$work/demo.out"; exit 1; }

# The cycle's length from the first display frame to the last, less the
# stop, is the music's: the frame clock and the sound's clock both held.
awk -v cycle="$cycle_seconds" -v expected="$expected" -v start="$start" -v end="$end" '
    $1 == "tick" { if (first == "") first = $2; last = $2; frames += 1; tick_syncs = 0; row = "" }
    $1 == "sync" {
        syncs += 1
        if (row != "" && $3 != row) { apart += 1; if (apart <= 5) print "at " $2 " s syncs of two rows came at once: " row " and " $3 }
        if ($3 < previous) print "sync for " $3 " came after the one for " previous
        if ($3 < previous) disorder += 1
        row = $3; previous = $3
    }
    END {
        shown = last - first - 5
        printf "cycle %.2f s of display frames less the stop (music %.2f s), %d syncs (%d expected), demo ran %.1f s\n",
            shown, cycle, syncs, expected, end - start
        bad = 0
        if (syncs != expected) { print "not every sync came"; bad = 1 }
        if (apart > 0) { print apart " times syncs of different rows came in one display frame"; bad = 1 }
        if (disorder > 0) bad = 1
        if (shown < cycle - 1 || shown > cycle + 1.5) { print "the cycle did not keep its length"; bad = 1 }
        exit bad
    }' "$work/sync.log"
