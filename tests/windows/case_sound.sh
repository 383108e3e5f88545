# demo.exe's music through Wine's PulseAudio driver into a PulseAudio null
# sink: what the sink's monitor records is demo-capture's sound, at its
# level, without a gap or a drift (tests/windows/sound_match.py), and the
# syncs come as far apart in time as their samples are in the music.
"$native_capture" --dir "$show" --max-frames 1400 --rate 44100 --wav "$case_dir/capture.wav" >/dev/null ||
    fail "native demo-capture failed"

# In a subshell: the sound server's settings and its clean-up stay there.
(
    set -u
    . "$here/../../tools/sound_server.sh"
    pids=""
    recorder=""
    trap '[ -n "$recorder" ] && kill "$recorder" 2>/dev/null; stop_started' EXIT
    display=$DISPLAY
    mkdir -p "$case_dir/runtime"
    start_sound_server pulseaudio "$case_dir/runtime"
    export DISPLAY=$display
    parec -d "$(pactl get-default-sink).monitor" --rate=44100 --channels=2 --format=s16le --file-format=wav \
        "$case_dir/recording.wav" &
    recorder=$!
    sync_log="$case_dir/syncs.log"
    (cd "$package" && DEMO_SYNC_LOG=$(windows_path "$sync_log") exec wine ./demo.exe -loop </dev/null \
        >"$case_dir/demo.out" 2>&1) &
    demo=$!
    # The third sync comes 17.7 s into the music; 2 s later the capture's
    # 20 s have played.
    for _ in $(seq 900); do
        count=$(grep -c '^sync ' "$sync_log" 2>/dev/null)
        [ "${count:-0}" -ge 3 ] && break
        kill -0 "$demo" 2>/dev/null || break
        sleep 0.1
    done
    sleep 2
    window=$(xdotool search --onlyvisible --name '^Vexalune$' 2>/dev/null | tail -n 1)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" && xdotool key --delay 0 Escape
    for _ in $(seq 150); do
        kill -0 "$demo" 2>/dev/null || break
        sleep 0.1
    done
    kill "$demo" 2>/dev/null && { echo "the show went on after Esc"; wineserver -k; }
    wait "$demo"
    status=$?
    [ "$status" -eq 0 ] || { echo "demo.exe ended with status $status: $(grep -v ^ALSA "$case_dir/demo.out" | tail -n 5)"; exit 1; }
    grep -q '^path sdl' "$sync_log" || { echo "the music did not go to the sound server: $(head -n 3 "$sync_log")"; exit 1; }
    count=$(grep -c '^sync ' "$sync_log")
    [ "$count" -ge 3 ] || { echo "only $count syncs came"; exit 1; }
    # Each sync after the first comes as long after the one before it as
    # its sample is after the other's, within 60 ms: the SDL device's clock
    # under Wine moves in steps of Wine's audio period, and one sync was
    # seen 42 ms late against the one before it. A sync that keeps time on
    # anything but the music is off by far more.
    awk '/^rate / { rate = $2 }
         /^sync / {
             if (seen) {
                 off = ($2 - time) - ($3 - sample) / rate
                 if (off < -0.06 || off > 0.06) { printf "a sync came %+.1f ms off its place in the music\n", off * 1000; bad = 1 }
             }
             seen = 1; time = $2; sample = $3
         }
         END { exit bad }' "$sync_log" || exit 1
    # parec writes the WAV's lengths when it is stopped, before the server.
    kill "$recorder"
    wait "$recorder"
    /usr/bin/python3 "$here/sound_match.py" "$case_dir/recording.wav" "$case_dir/capture.wav"
) >"$case_dir/check.out" 2>&1 || fail "$(cat "$case_dir/check.out")"
