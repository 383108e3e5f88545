#!/bin/sh
# Times video captures. Two parts, chosen by PARTS (default "qualities goals"):
#
# qualities: the show's first 1,000 display frames (14.27 s of show) through
#   demo-capture --video, once for each quality, and once without video to
#   find the encoder's share of the processor time.
# goals: the video-site captures at 60 fps, 1600x1200 and 3200x2400, on 280
#   frames of the rotozoomer (the hardest scene to encode, 4.0 s of show), on
#   two encoder threads; each against its goal in show seconds per second,
#   with the machine's load before and after the run.
#
#   bench/video_bench.sh [DEMO_CAPTURE [SHOW_DIR]]
#
# DEMO_CAPTURE defaults to build/bin/demo-capture, SHOW_DIR to build/show.
# QUALITIES (default "draft normal best") picks the quality runs; a
# demo-capture without --quality is run once with its own settings. Wall
# time suffers when other work shares the machine; processor time (user +
# system, the encoder included) much less so, which is why both are shown.
set -eu
capture=${1:-build/bin/demo-capture}
show=${2:-build/show}
parts=${PARTS:-qualities goals}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cores=$(nproc)

timed() {  # timed ARGS...: prints "wall cpu"
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$capture" --dir "$show" "$@" >/dev/null
    awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$work/time"
}

load() { cut -d' ' -f1 /proc/loadavg; }

qualities() {
    frames=1000
    qualities=${QUALITIES:-draft normal best}
    if ! "$capture" --help | grep -q -- --quality; then qualities=fixed; fi
    # seconds of show in $frames display frames at 125875/1796 Hz
    show_seconds=$(echo "$frames * 1796 / 125875" | bc -l)
    set -- $(timed --max-frames $frames --wav "$work/a.wav")
    base_cpu=$2
    printf "%s, %d frames (%.2f s of show), %d processors\n" "$capture" $frames "$show_seconds" "$cores"
    printf "without video: %.2f s processor time\n" "$base_cpu"
    printf "%-8s %8s %8s %9s %9s %10s %9s %9s\n" quality wall_s fps x_real cpu_s x_real_cpu encoder size_MB
    for q in $qualities; do
        if [ "$q" = fixed ]; then extra=""; else extra="--quality $q"; fi
        set -- $(timed --max-frames $frames --video "$work/v.mp4" $extra)
        wall=$1 cpu=$2
        size=$(stat -c %s "$work/v.mp4")
        # x_real_cpu: the ratio to real time were all the processors' time
        # the capture's alone
        awk -v q="$q" -v w="$wall" -v c="$cpu" -v b="$base_cpu" -v n=$frames -v s="$show_seconds" -v k="$cores" -v z="$size" \
            'BEGIN { printf "%-8s %8.2f %8.1f %9.2f %9.2f %10.2f %8.0f%% %9.1f\n", q, w, n / w, s / w, c, s * k / c, 100 * (c - b) / c, z / 1e6 }'
    done
}

goals() {
    first=5000 last=5279
    range=$first:$last
    show_seconds=$(echo "($last - $first + 1) * 1796 / 125875" | bc -l)
    set -- $(timed --range $range --wav "$work/a.wav")
    base_cpu=$2
    printf "\nvideo-site goals: frames %s (%.2f s of show) at --fps 60 --threads 2, %d processors\n" \
        $range "$show_seconds" "$cores"
    # x_real: show seconds per wall second; x_real_cpu: per processor second
    # times two cores, what the two cores would give were they the capture's
    # alone. The goal is judged on x_real_cpu; the load says how far the
    # wall time is from it.
    printf "%-10s %-7s %7s %7s %7s %10s %6s %8s %8s %8s %7s\n" \
        size quality wall_s x_real cpu_s x_real_cpu goal encoder load_in load_out result
    for goal in 1600x1200:1.5 3200x2400:0.75; do
        size=${goal%%:*} target=${goal#*:}
        for q in ${GOAL_QUALITIES:-draft normal}; do
            before=$(load)
            set -- $(timed --range $range --fps 60 --threads 2 --size "$size" --quality "$q" --video "$work/v.mp4")
            wall=$1 cpu=$2
            after=$(load)
            awk -v z="$size" -v q="$q" -v w="$wall" -v c="$cpu" -v b="$base_cpu" -v s="$show_seconds" \
                -v g="$target" -v l0="$before" -v l1="$after" \
                'BEGIN { x = s * 2 / c; printf "%-10s %-7s %7.2f %7.2f %7.2f %10.2f %6.2f %7.0f%% %8s %8s %7s\n", z, q, w, s / w, c, x, g, 100 * (c - b) / c, l0, l1, (x >= g ? "met" : "missed") }'
        done
    done
}

for part in $parts; do $part; done
