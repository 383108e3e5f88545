#!/bin/sh
# Times a fixed video capture: the show's first 1,000 display frames (14.27 s
# of show) through demo-capture --video, once for each quality, and once
# without video to find the encoder's share of the processor time.
#
#   bench/video_bench.sh [DEMO_CAPTURE [SHOW_DIR]]
#
# DEMO_CAPTURE defaults to build/bin/demo-capture, SHOW_DIR to build/show.
# QUALITIES (default "draft normal best") picks the runs; a demo-capture
# without --quality is run once with its own settings. Wall time suffers
# when other work shares the machine; processor time (user + system, the
# encoder included) much less so, which is why both are shown.
set -eu
capture=${1:-build/bin/demo-capture}
show=${2:-build/show}
frames=1000
qualities=${QUALITIES:-draft normal best}
if ! "$capture" --help | grep -q -- --quality; then qualities=fixed; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# seconds of show in $frames display frames at 125875/1796 Hz
show_seconds=$(echo "$frames * 1796 / 125875" | bc -l)
cores=$(nproc)

timed() {  # timed OUTFILE ARGS...: prints "wall cpu"
    out=$1; shift
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$capture" --dir "$show" --max-frames $frames "$@" >/dev/null
    awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$work/time"
}

set -- $(timed none --wav "$work/a.wav")
base_cpu=$2
printf "%s, %d frames (%.2f s of show), %d processors\n" "$capture" $frames "$show_seconds" "$cores"
printf "without video: %.2f s processor time\n" "$base_cpu"
printf "%-8s %8s %8s %9s %9s %10s %9s %9s\n" quality wall_s fps x_real cpu_s x_real_cpu encoder size_MB
for q in $qualities; do
    if [ "$q" = fixed ]; then extra=""; else extra="--quality $q"; fi
    set -- $(timed v --video "$work/v.mp4" $extra)
    wall=$1 cpu=$2
    size=$(stat -c %s "$work/v.mp4")
    # x_real_cpu: the ratio to real time were all the processors' time
    # the capture's alone
    awk -v q="$q" -v w="$wall" -v c="$cpu" -v b="$base_cpu" -v n=$frames -v s="$show_seconds" -v k="$cores" -v z="$size" \
        'BEGIN { printf "%-8s %8.2f %8.1f %9.2f %9.2f %10.2f %8.0f%% %9.1f\n", q, w, n / w, s / w, c, s * k / c, 100 * (c - b) / c, z / 1e6 }'
done
