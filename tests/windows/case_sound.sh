# demo.exe's music through WASAPI and Wine's PulseAudio driver into a
# PulseAudio null sink, with a busy loop taking one processor: the music
# goes through demo.exe's own WASAPI output, the syncs come on the
# device's position clock (sync_log_check against the position reports in
# the sync log) and as far apart in time as their samples are in the music,
# and what the sink's monitor records is demo-capture's sound, at its
# level, without a gap (sink_gaps) or a drift (tests/windows/sound_match.py).
# Then PulseAudio is killed, as a device unplugged: demo.exe says so, the
# show goes on in time, and once PulseAudio is back the music plays through
# it again.
#
# Wine's driver keeps only three of its 10 ms periods in PulseAudio's
# buffer, whatever buffer the program asks WASAPI for, so a moment's delay
# of Wine's own thread empties the sink (seen here as 5 to 65 ms gaps, with
# and without the busy loop); PULSE_LATENCY_MSEC, which PulseAudio's client
# library reads, gives that stream 200 ms as demo's own PulseAudio stream
# has on Linux.
"$native_capture" --dir "$show" --max-frames 1400 --rate 44100 --wav "$case_dir/capture.wav" >/dev/null ||
    fail "native demo-capture failed"

# In a subshell: the sound server's settings and its clean-up stay there.
(
    set -u
    . "$here/../../tools/sound_server.sh"
    pids=""
    trap 'stop_started' EXIT
    display=$DISPLAY
    mkdir -p "$case_dir/runtime"
    start_sound_server pulseaudio "$case_dir/runtime"
    server=$pids
    export DISPLAY=$display
    parec -d "$(pactl get-default-sink).monitor" --rate=44100 --channels=2 --format=s16le --file-format=wav \
        "$case_dir/recording.wav" &
    recorder=$!
    pids="$pids $recorder"
    # One processor taken, as on a busy machine.
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    sync_log="$case_dir/syncs.log"
    (cd "$package" && PULSE_LATENCY_MSEC=200 DEMO_SYNC_LOG=$(windows_path "$sync_log") \
        exec wine ./demo.exe -loop </dev/null >"$case_dir/demo.out" 2>&1) &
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
    # The device taken away: PulseAudio killed under Wine's driver (the
    # recording ends first). demo.exe says so, goes on silently on its own
    # clock, and plays through the server again once one answers.
    kill "$recorder"
    wait "$recorder"
    kill $server
    wait $server
    for _ in $(seq 50); do
        grep -q '^lost server' "$sync_log" && break
        sleep 0.1
    done
    start_sound_server pulseaudio "$case_dir/runtime"
    export DISPLAY=$display
    # Back, and a fourth sync (24.8 s into the music) through it.
    for _ in $(seq 150); do
        [ "$(grep -c '^path server' "$sync_log")" -ge 2 ] && [ "$(grep -c '^sync ' "$sync_log")" -ge 4 ] && break
        kill -0 "$demo" 2>/dev/null || break
        sleep 0.1
    done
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
    grep -q '^path server WASAPI$' "$sync_log" || { echo "the music did not go through WASAPI: $(head -n 4 "$sync_log")"; exit 1; }
    grep -E '^(feeder|device) ' "$sync_log" | head -n 2
    grep -q '^lost server WASAPI$' "$sync_log" || { echo "the loss of the device was not noticed"; exit 1; }
    [ "$(grep -c '^path server WASAPI$' "$sync_log")" -ge 2 ] || { echo "no WASAPI stream after PulseAudio came back"; exit 1; }
    grep -q 'The sound server (WASAPI) was lost' "$case_dir/demo.out" &&
        grep -q 'The sound server (WASAPI) answers again' "$case_dir/demo.out" ||
        { echo "demo.exe did not say that the device went and came back: $(tail -n 3 "$case_dir/demo.out")"; exit 1; }
    # Until the loss, every sync came within a display frame of its
    # sample's place on the device's position clock, and so did the clock
    # at each display frame.
    sed '/^lost /q' "$sync_log" >"$case_dir/until_lost.log"
    "$native/bin/sync_log_check" "$case_dir/until_lost.log" 3 700 || exit 1
    # Through the loss the clock ran on and never ahead: the fourth sync
    # came no earlier than its place after the third.
    awk '/^rate / { rate = $2 }
         /^sync / { n++; time[n] = $2; sample[n] = $3 }
         END {
             if (n < 4) { printf "only %d syncs came\n", n; exit 1 }
             off = (time[4] - time[3]) - (sample[4] - sample[3]) / rate
             printf "sync 4, after the loss: %+.1f ms against the one before\n", off * 1000
             if (off < -0.03) { print "it came early"; exit 1 }
         }' "$sync_log" || exit 1
    # Until the loss, each sync after the first comes as long after the one
    # before it as its sample is after the other's, within 30 ms: under Wine
    # the position counts what its driver handed to PulseAudio, not what the
    # sink played, and moves in steps of its period (seen: within 5 ms).
    awk '/^rate / { rate = $2 }
         /^lost / { exit bad }
         /^sync / {
             if (seen) {
                 off = ($2 - time) - ($3 - sample) / rate
                 printf "sync %d: %+.1f ms against the one before\n", $3, off * 1000
                 if (off < -0.03 || off > 0.03) { print "that sync came off its place in the music"; bad = 1 }
             }
             seen = 1; time = $2; sample = $3
         }
         END { exit bad }' "$sync_log" || exit 1
    "$native/bin/sink_gaps" "$case_dir/recording.wav" 2 || { echo "the music broke off in the sink"; exit 1; }
    /usr/bin/python3 "$here/sound_match.py" "$case_dir/recording.wav" "$case_dir/capture.wav"
) >"$case_dir/check.out" 2>&1 || fail "$(cat "$case_dir/check.out")"
