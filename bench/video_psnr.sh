#!/bin/sh
# Faithfulness of the video-site captures: for a clip of each scene, the
# PSNR (dB, all three colours) of the 60 fps video at 1600x1200 and at
# 3200x2400 against the lossless master of the same clip at the same rate,
# whose frames are the captured frames exactly. The video is decoded as it
# is tagged (BT.709, limited range) to planar RGB; the master's pixels are
# repeated 5x6 or 10x12.
#
#   bench/video_psnr.sh [DEMO_CAPTURE [SHOW_DIR]]
#
# FRAMES (default 120) display frames from each scene's start below;
# QUALITY (default normal) the videos' --quality.
set -eu
capture=${1:-build/bin/demo-capture}
show=${2:-build/show}
frames=${FRAMES:-120}
quality=${QUALITY:-normal}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

psnr() {  # psnr VIDEO MASTER WIDTH HEIGHT: prints the mean PSNR
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
        "[0:v]scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,format=gbrp,setsar=1,settb=AVTB,setpts=N[d];[1:v]scale=$3:$4:flags=neighbor,format=gbrp,setsar=1,settb=AVTB,setpts=N[r];[d][r]psnr=shortest=1" \
        -fps_mode passthrough -f null - 2>&1 | sed -n 's/.* average:\([0-9.inf]*\).*/\1/p' |
        awk '$1 == "inf" { print "inf"; next } { printf "%.2f", $1 }'
}

printf "%d display frames a scene at --fps 60 --quality %s --threads 2\n" "$frames" "$quality"
printf "%-11s %-13s %10s %8s %10s %8s\n" scene frames 1600x1200 MB 3200x2400 MB
for scene in intro:1500 rotozoomer:5000 spinner:8000 still:9500 tunnel:12000; do
    name=${scene%%:*} first=${scene#*:}
    range=$first:$((first + frames - 1))
    "$capture" --dir "$show" --range "$range" --fps 60 --quality lossless --threads 2 --video "$work/master.mkv" >/dev/null
    line=$(printf "%-11s %-13s" "$name" "$range")
    for size in 1600x1200 3200x2400; do
        "$capture" --dir "$show" --range "$range" --fps 60 --quality "$quality" --threads 2 --size "$size" \
            --video "$work/v.mp4" >/dev/null
        db=$(psnr "$work/v.mp4" "$work/master.mkv" "${size%x*}" "${size#*x}")
        mb=$(stat -c %s "$work/v.mp4" | awk '{ printf "%.1f", $1 / 1e6 }')
        line=$(printf "%s %10s %8s" "$line" "$db" "$mb")
    done
    echo "$line"
done
