#!/bin/sh
# Captures one full cycle of the show with demo-capture (every frame, the
# sound, the sync log) and measures it: show-measure for the pictures, the
# flashes and the mix, ffmpeg's EBU R128 meter for loudness, loudness range
# and true peak. Prints every figure and fails when one is past its limit.
#
#   tests/show_measure/measure_cycle.sh [--gentle] BIN_DIR SHOW_DIR [WORK_DIR]
#
# --gentle captures with gentler flashes and holds the cycle to no
# full-screen flash at all. WORK_DIR (default: a fresh temporary directory, removed afterwards)
# keeps the frames, show.wav and syncs.csv for a closer look.
set -eu

gentle=
if [ "${1:-}" = --gentle ]; then
    gentle=--gentle
    shift
fi

bin=$1
show=$2
if [ $# -ge 3 ]; then
    work=$3
    mkdir -p "$work"
    keep=1
else
    work=$(mktemp -d)
    keep=0
fi
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

rm -rf "$work/frames"
"$bin/demo-capture" ${gentle:+--gentle-flashes} --dir "$show" --frames "$work/frames" --wav "$work/show.wav" --syncs "$work/syncs.csv" \
    > "$work/capture.out" 2> "$work/capture.err"

status=0
"$bin/show-measure" --check $gentle "$show" "$work/frames" "$work/show.wav" "$work/syncs.csv" || status=1

# Integrated loudness, loudness range and true peak over the whole cycle.
ffmpeg -hide_banner -nostats -i "$work/show.wav" -af ebur128=peak=true -f null - 2> "$work/ebur128.txt"
loudness=$(sed -n 's/^ *I: *\(-\{0,1\}[0-9.]*\) LUFS$/\1/p' "$work/ebur128.txt" | tail -n 1)
true_peak=$(sed -n 's/^ *Peak: *\(-\{0,1\}[0-9.inf]*\) dBFS$/\1/p' "$work/ebur128.txt" | tail -n 1)
range=$(sed -n 's/^ *LRA: *\([0-9.]*\) LU$/\1/p' "$work/ebur128.txt" | tail -n 1)
if [ -z "$loudness" ] || [ -z "$true_peak" ] || [ -z "$range" ]; then
    echo "no loudness figures from ffmpeg" >&2
    exit 1
fi
awk -v i="$loudness" -v tp="$true_peak" -v lra="$range" 'BEGIN {
    ok_i = i >= -16.5 && i <= -13.5; ok_tp = tp < -1.0; ok_lra = lra >= 5.0
    printf "%-58s %10.1f   -15 +- 1.5%s\n", "integrated loudness, LUFS", i, ok_i ? "" : "   <-- past the limit"
    printf "%-58s %10.1f   >= 5%s\n", "loudness range (EBU R128 LRA), LU", lra, ok_lra ? "" : "   <-- past the limit"
    printf "%-58s %10.1f   < -1%s\n", "true peak, dBTP", tp, ok_tp ? "" : "   <-- past the limit"
    exit !(ok_i && ok_tp && ok_lra)
}' || status=1
exit $status
