#!/bin/bash
# Runs the window probe on the X display given by xvfb-run and takes a
# screenshot of the whole screen with each of its two palettes:
#   take_screenshots.sh PROBE OUTPUT_DIR
# Writes OUTPUT_DIR/palette_a.png, OUTPUT_DIR/palette_b.png and
# OUTPUT_DIR/probe.log; exits with the probe's status.
set -u
probe=$1
out=$2
log=$out/probe.log

wait_for_line() {
    for _ in $(seq 100); do
        grep -q "$1" "$log" && return 0
        sleep 0.1
    done
    echo "the probe never printed \"$1\"" >&2
    return 1
}

"$probe" >"$log" 2>&1 </dev/null &
pid=$!
status=1
if wait_for_line "palette A shown"; then
    sleep 0.3
    import -window root "$out/palette_a.png"
    kill -USR1 $pid
    if wait_for_line "palette B shown"; then
        sleep 0.3
        import -window root "$out/palette_b.png"
    fi
fi
kill -INT $pid 2>/dev/null
wait $pid
status=$?
exit $status
