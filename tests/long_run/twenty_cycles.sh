#!/bin/bash
# Twenty cycles of the show with "-loop" through demo-capture: memory stays
# flat, every cycle gets the same sync sequence, and each cycle's end falls
# where the song loops back to its start.
#
#   twenty_cycles.sh DEMO_CAPTURE SHOW_DIR
set -u
capture=$1 show=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Frames in one cycle, from a single run.
(cd "$show" && "$capture" --syncs "$work/one.csv" > "$work/one.txt" 2>&1) || fail "one cycle did not end with status 0"
cycle_frames=$(tail -n 1 "$work/one.csv" | cut -d, -f1)
[ -n "$cycle_frames" ] || fail "no syncs in one cycle"

run_loop() {  # cycles, syncs file, rss file
    local frames=$(( $1 * (cycle_frames + 200) ))
    (cd "$show" && /usr/bin/time -f %M -o "$3" "$capture" --max-frames "$frames" --syncs "$2" -- -loop \
        > "$work/loop.txt" 2>&1) || fail "$1 cycles: status not 0"
    grep -q "Greets go out to:" "$work/loop.txt" || fail "$1 cycles: no closing screen"
}
run_loop 2 "$work/two.csv" "$work/two.rss"
run_loop 20 "$work/twenty.csv" "$work/twenty.rss"

rss2=$(cat "$work/two.rss") rss20=$(cat "$work/twenty.rss")
echo "peak memory: 2 cycles ${rss2} KiB, 20 cycles ${rss20} KiB"
[ $((rss20 - rss2)) -lt 4096 ] || fail "memory grew by $((rss20 - rss2)) KiB from 2 to 20 cycles"

# Split the log into cycles at each cut to black on the song's last row, and
# compare each cycle's (order, pattern, row, channel, value) sequence and its
# frames relative to the cycle's start with the first cycle's.
awk -F, -v expected=20 '
BEGIN { cycle = 0 }
NR == 1 { next }
{
    key = $3 "," $4 "," $5 "," $6 "," $7
    if (!(cycle in start)) start[cycle] = $1
    seq[cycle] = seq[cycle] key ";"
    ends[cycle] = $1
    if ($7 == 9) { last[cycle] = $3 "," $5; cycle++ }
}
END {
    if (cycle < expected) { print "FAIL: only " cycle " cycles ended"; exit 1 }
    for (c = 1; c < expected; c++) {
        if (seq[c] != seq[0]) { print "FAIL: cycle " c " has another sync sequence"; exit 1 }
        length_c = start[c + 1] - start[c]
        if (c + 1 < expected && (length_c < start[1] - start[0] - 1 || length_c > start[1] - start[0] + 1)) {
            print "FAIL: cycle " c " lasts " length_c " frames, the first " start[1] - start[0]; exit 1
        }
    }
    print cycle " cycles, each with the same " gsub(/;/, ";", seq[0]) " syncs, ending on order/row " last[0]
}' "$work/twenty.csv" || exit 1

# The song loops where the cycle ends: the first sync after each cut to black
# belongs to the song's first pattern in the order list.
awk -F, 'NR > 1 && after_end { if ($3 != 0) { print "FAIL: cycle starts at order " $3; exit 1 } after_end = 0 }
         NR > 1 && $7 == 9 { after_end = 1 }' "$work/twenty.csv" || exit 1
exit 0
