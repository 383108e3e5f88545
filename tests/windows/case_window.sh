# demo.exe in its window: the window shows, pixel for pixel, the display
# frame demo-capture draws at the moment the music has reached; a quick Esc
# tap ends the show with the closing screen and status 0, and so does
# closing the window (Alt+F4, which Windows turns into the close button's
# request). Without a sound device the show keeps time on the display clock.
first_frame=150
last_frame=900
"$native_capture" --dir "$show" --range "$first_frame:$last_frame" --frames "$case_dir/expected" >/dev/null ||
    fail "native demo-capture failed"

sync_log="$case_dir/syncs.log"

# Starts demo.exe from the package with a sync log; sets demo_pid.
start_demo() {
    rm -f "$sync_log"
    (cd "$package" && DEMO_SYNC_LOG=$(windows_path "$sync_log") exec wine ./demo.exe -loop </dev/null \
        >"$case_dir/$1.out" 2>&1) &
    demo_pid=$!
}

# Waits up to 60 s for the sync log to hold COUNT syncs.
wait_for_syncs() {
    for _ in $(seq 600); do
        count=$(grep -c '^sync ' "$sync_log" 2>/dev/null)
        [ "${count:-0}" -ge "$1" ] && return 0
        kill -0 "$demo_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The display frame the music has reached by the log's latest tick.
frame_heard() {
    awk '/^rate / { rate = $2 } /^tick / { sample = $3 } END { printf "%d\n", sample * 70.086 / rate }' "$sync_log"
}

the_window() {
    xdotool search --onlyvisible --name '^Vexalune$' 2>/dev/null | tail -n 1
}

# Waits up to 15 s for the show to end; its status and closing screen.
expect_ended() {
    for _ in $(seq 150); do
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$demo_pid" 2>/dev/null; then
        fail "$1: the show went on"
        kill "$demo_pid" 2>/dev/null
        wineserver -k 2>/dev/null
    fi
    wait "$demo_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "$1: status $status, not 0"
    grep -q "Greets go out to:" "$case_dir/$2.out" || fail "$1: no closing screen: $(tail -n 5 "$case_dir/$2.out")"
}

# Presses KEYS (xdotool key's words) on the show's window; then as expect_ended.
press_and_expect_end() {
    window=$(the_window)
    xdotool windowfocus --sync "$window"
    # shellcheck disable=SC2086
    xdotool key $1
    expect_ended "$2" "$3"
}

# Fails with WHAT and the run's last lines, and ends the show.
give_up() {
    fail "$1: $(tail -n 5 "$case_dir/$2.out")"
    kill "$demo_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    wait "$demo_pid"
}

start_demo esc
# The first sync comes 3.5 s into the music, well after the window is made
# and shown for good; 1.5 s later the credits wave and the flash is over.
if wait_for_syncs 1; then
    sleep 1.5
    matched=""
    for attempt in 1 2 3 4 5; do
        window=$(the_window)
        from=$(($(frame_heard) - 4))
        import -window "$window" "$case_dir/shot.png" 2>/dev/null || continue
        to=$(($(frame_heard) + 2))
        # The window is 4:3; each display pixel is sampled at its centre.
        convert "$case_dir/shot.png" -sample '320x200!' "$case_dir/shot-320.png" || continue
        for frame in $(seq "$from" "$to"); do
            expected=$case_dir/expected/frame-$(printf %06d "$frame").png
            [ -f "$expected" ] || continue
            if compare -metric AE "$case_dir/shot-320.png" "$expected" null: 2>/dev/null; then
                matched=$frame
                break 2
            fi
        done
        sleep 0.3
    done
    [ -n "$matched" ] || fail "no screenshot equals a frame the music had reached (last tried $from to $to)"
    press_and_expect_end "--delay 0 Escape" "Esc" esc
else
    give_up "the show's first sync never came" esc
fi

start_demo close
if wait_for_syncs 1; then
    press_and_expect_end "--delay 50 alt+F4" "closing the window" close
else
    give_up "the second show's first sync never came" close
fi
