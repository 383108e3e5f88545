#!/bin/bash
# The window's renderer path on a 60 Hz display whose present waits for the
# vertical blank (present_at_60hz.so, preloaded): the program then goes round
# its loop 60 times a second, and neither the 70 Hz display clock nor the
# syncs may be held back by it. Every frame wait must hand the program all
# the display frames the clock counted (70.086 a second in all), every sync
# must reach the program at the first frame after its sample is heard, and
# Esc must still end the show. Run on a virtual X server:
#   xvfb-run -a vsync_present.sh DEMO SHOW_DIR SHIM
set -u
demo=$1 show=$2 shim=$3
command -v xdotool >/dev/null || { echo "skipped: xdotool is not installed"; exit 77; }

work=$(mktemp -d)
demo_pid=""
cleanup() {
    [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*"; echo "--- demo's output"; cat "$work/demo.out"; exit 1; }

# No sound device: the show keeps time on the steady clock.
mkdir -m 700 "$work/run"
(cd "$show" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/run" \
    SDL_AUDIODRIVER=no-such-driver DEMO_WINDOW_PATH=renderer LD_PRELOAD="$shim" PRESENT_LOG="$work/present.log" \
    ASAN_OPTIONS=verify_asan_link_order=0 LSAN_OPTIONS=detect_leaks=0 DEMO_SYNC_LOG="$work/sync.log" \
    "$demo" -loop </dev/null >"$work/demo.out" 2>&1) &
demo_pid=$!

# The third sync comes 10.6 s into the music; the credits wave from the
# first, so every frame until then has a picture to present.
for _ in $(seq 300); do
    syncs=$(grep -c '^sync ' "$work/sync.log" 2>/dev/null)
    [ "${syncs:-0}" -ge 3 ] && break
    kill -0 "$demo_pid" 2>/dev/null || fail "demo ended early"
    sleep 0.1
done
[ -s "$work/present.log" ] || fail "the window did not take the renderer path (no present through SDL's renderer)"
window=$(xdotool search --onlyvisible --name '^Vexalune$' | tail -n 1)
xdotool windowfocus --sync "$window"
xdotool key --delay 0 Escape
for _ in $(seq 50); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$demo_pid" 2>/dev/null && fail "the show went on 5 s after Esc"
wait "$demo_pid"
status=$?
demo_pid=""
[ "$status" -eq 0 ] || fail "status $status"
grep -q "Greets go out to:" "$work/demo.out" || fail "no closing screen"

# From the first sync to the third: presents came at most 60 a second, the
# frame waits together saw the display clock's 70.086 frames a second, and
# each sync came at the first frame after its sample was heard.
awk '
    FNR == NR { if ($1 == "present") presents[++count] = $2; next }
    $1 == "frames" { waited = $2 }
    $1 == "tick" {
        previous_heard = heard; heard = $3
        if (syncs >= 1 && syncs < 3) { loops += 1; frames += waited }
    }
    $1 == "sync" {
        syncs += 1
        if (syncs == 1) first = $2
        if (syncs == 3) last = $2
        if ($3 > heard) { wrong += 1; print "the sync for sample " $3 " came before it was heard (" heard ")" }
        if ($3 <= previous_heard) { wrong += 1; print "the sync for sample " $3 " came a frame after it was heard" }
    }
    END {
        if (syncs < 3) { print "fewer than three syncs came"; exit 1 }
        for (i = 1; i <= count; ++i) if (presents[i] > first && presents[i] <= last) shown += 1
        span = last - first
        printf "in the %.2f s from the first sync to the third: %.2f presents, %.2f frame waits and %.3f display frames a second\n",
            span, shown / span, loops / span, frames / span
        bad = 0
        if (shown / span > 60.5) { print "presents were not held to a 60 Hz display"; bad = 1 }
        if (loops / span > 61) { print "the program went round faster than the presents allow"; bad = 1 }
        if (frames / span < 69.6 || frames / span > 70.6) { print "the frame waits did not see the display clock"; bad = 1 }
        if (wrong > 0) bad = 1
        exit bad
    }' "$work/present.log" "$work/sync.log" || fail "the logs do not hold"
