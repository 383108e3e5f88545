# demo.exe and its console: Ctrl+C, Ctrl+Break and closing the console end
# the show the way Esc does (the closing screen, status 0, within seconds),
# a second Ctrl+C ends it at once, the console's modes are handed back, the
# set-up screen takes a choice in a console and the defaults are taken
# without one.
#
# The consoles: Wine gives a program started in a terminal (tmux here) a
# console on that terminal, where tmux types the keys (Ctrl+C reaches Wine
# as SIGINT, which it turns into the console's Ctrl+C event);
# CREATE_NEW_CONSOLE gives it a console window of its own on the X display,
# as a double-click does. console_driver.exe (built here, not shipped)
# starts demo.exe on either, reports its status, the time it took to end
# and the console's modes, and delivers the events Wine does not send:
# Ctrl+Break (its GenerateConsoleCtrlEvent knows Ctrl+C only) and the close
# event (its console window's close button ends the programs on it without
# one), as Windows does, by a thread started at CtrlRoutine in demo.exe.
# The five runs overlap.
driver_source=$here/console_driver.c
driver=$case_dir/console_driver.exe
x86_64-w64-mingw32-gcc-posix -O2 -o "$driver" "$driver_source" || fail "cannot build console_driver.exe"
tmux_console="tmux -L vexalune-console-$$ -f /dev/null"

# Starts COMMAND in a tmux session NAME, in a package copy of its own, with
# the sync log NAME.log; COMMAND's status goes to NAME.status.
start_in_tmux() {
    cp -r "$package" "$case_dir/$1"
    $tmux_console new-session -d -s "$1" -x 120 -y 50 \
        "cd '$case_dir/$1' && DEMO_SYNC_LOG='$(windows_path "$case_dir/$1.log")' $2; echo \$? >'$case_dir/$1.status'; sleep 60"
}
# Waits up to TENTHS tenths of a second for TEXT on session NAME's screen.
wait_for_text() {
    for _ in $(seq "$3"); do
        $tmux_console capture-pane -p -J -t "$1" 2>/dev/null | grep -q "$2" && return 0
        sleep 0.1
    done
    return 1
}
wait_for_sync() {
    for _ in $(seq "$2"); do
        grep -q '^sync ' "$case_dir/$1.log" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to TENTHS tenths of a second for FILE; true when it came.
wait_for_file() {
    for _ in $(seq "$2"); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
report_value() { awk -v key="$2" '$1 == key { $1 = ""; sub(/^ /, ""); print }' "$case_dir/$1.report" 2>/dev/null; }
# The closing screen, whole, in TEXT_FILE.
has_closing_screen() {
    grep -q "Greets go out to:" "$1" && grep -q "and everyone we met at the party" "$1"
}

# Run "close": on a console window of its own, as a double-click gives, the
# close event as Windows sends it when that window's close button is
# pressed. Wine types a key into the foreground window, the newest one
# (the X focus does not change it without a window manager): this window
# gets its Enter (the set-up screen's "start the show") before the other
# runs open theirs. It is found by its title, demo.exe's path.
cp -r "$package" "$case_dir/close"
(cd "$case_dir/close" && DEMO_SYNC_LOG=$(windows_path "$case_dir/close.log") \
    run_wine "$driver" own "$(windows_path "$case_dir/close.report")" "$(windows_path "$case_dir/close.log")" \
    close demo.exe -loop >"$case_dir/close.out" 2>&1) &
# shellcheck disable=SC2034 # waited for by name below
close_pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --name '\\close\\demo.exe$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "close: no console window"
# A key typed before demo.exe reads its console waits there; the sync log is
# begun once the show starts.
for _ in 1 2 3; do
    [ -n "$window" ] || break
    xdotool windowfocus --sync "$window" && xdotool key Return
    for _ in $(seq 30); do
        [ -s "$case_dir/close.log" ] && break 2
        sleep 0.1
    done
done
[ -s "$case_dir/close.log" ] || fail "close: Enter on its console window did not start the show"

# Run "typed": from a command prompt's console (console_driver.exe shares
# it), the set-up screen's mixing rate set to 48000 Hz, Enter, then Ctrl+C
# typed once the show plays.
start_in_tmux typed "wine '$driver' share '$(windows_path "$case_dir/typed.report")' none none demo.exe -loop"
# Run "prompt": demo.exe alone on its console, as when double-clicked: Enter,
# Ctrl+C, and at the "Press a key" prompt Ctrl+C again, which is a key there.
start_in_tmux prompt "wine ./demo.exe -loop"
# Run "break": no console at all (standard input is not one): the set-up
# screen is not shown, its defaults are taken and the show starts by
# itself; Ctrl+Break once it plays.
cp -r "$package" "$case_dir/break"
(cd "$case_dir/break" && DEMO_SYNC_LOG=$(windows_path "$case_dir/break.log") \
    run_wine "$driver" share "$(windows_path "$case_dir/break.report")" "$(windows_path "$case_dir/break.log")" \
    break demo.exe >"$case_dir/break.out" 2>&1) &
# shellcheck disable=SC2034 # waited for by name below
break_pid=$!
# Run "twice": Ctrl+C twice, 100 ms apart: the second ends demo.exe at once,
# with status 130.
cp -r "$package" "$case_dir/twice"
(cd "$case_dir/twice" && DEMO_SYNC_LOG=$(windows_path "$case_dir/twice.log") \
    run_wine "$driver" share "$(windows_path "$case_dir/twice.report")" "$(windows_path "$case_dir/twice.log")" \
    ctrl-c-twice demo.exe -loop >"$case_dir/twice.out" 2>&1) &
# shellcheck disable=SC2034 # waited for by name below
twice_pid=$!

if wait_for_text typed "Enter: start the show" 300; then
    $tmux_console send-keys -t typed Down Right
    wait_for_text typed "< 48000 Hz >" 50 || fail "typed: the set-up screen did not take Right"
    $tmux_console send-keys -t typed Enter
else
    fail "typed: no set-up screen: $($tmux_console capture-pane -p -J -t typed | grep . | tail -n 3)"
fi
if wait_for_text prompt "Enter: start the show" 300; then
    $tmux_console send-keys -t prompt Enter
else
    fail "prompt: no set-up screen: $($tmux_console capture-pane -p -J -t prompt | grep . | tail -n 3)"
fi
# Ctrl+C typed on the consoles once the shows play; the time it takes.
for run in typed prompt; do
    if wait_for_sync "$run" 600; then
        $tmux_console send-keys -t "$run" C-c
        eval "${run}_asked=\$(milliseconds)"
    else
        fail "$run: the show's first sync never came: $($tmux_console capture-pane -p -J -t "$run" | grep . | tail -n 3)"
    fi
done

# typed: ended within 5 s with status 0 and the closing screen; the
# console's modes as they were before.
if wait_for_file "$case_dir/typed.report" 100; then
    took=$(($(milliseconds) - typed_asked))
    [ "$(report_value typed status)" = 0 ] || fail "typed: status $(report_value typed status), not 0"
    [ "$took" -le 5000 ] || fail "typed: ended ${took} ms after Ctrl+C"
    for handle in in out; do
        read -r before after <<MODES
$(report_value typed "$handle")
MODES
        if [ "${before:-x}" = ffffffff ] || [ "${before:-x}" != "${after:-y}" ]; then
            fail "typed: the console's $handle mode was ${before:-?}, is ${after:-?} after"
        fi
    done
else
    fail "typed: the show went on 10 s after Ctrl+C"
fi
$tmux_console capture-pane -p -J -S - -t typed >"$case_dir/typed.screen" 2>/dev/null
has_closing_screen "$case_dir/typed.screen" || fail "typed: no closing screen: $(grep . "$case_dir/typed.screen" | tail -n 3)"
grep -q '^rate 48000$' "$case_dir/typed.log" || fail "typed: the show did not play at the rate chosen: $(grep '^rate' "$case_dir/typed.log")"

# prompt: the closing screen and the prompt; Ctrl+C there closes it, status 0.
if wait_for_text prompt "Press a key to close this window." 50; then
    $tmux_console capture-pane -p -J -S - -t prompt >"$case_dir/prompt.screen" 2>/dev/null
    has_closing_screen "$case_dir/prompt.screen" || fail "prompt: no closing screen: $(grep . "$case_dir/prompt.screen" | tail -n 3)"
    $tmux_console send-keys -t prompt C-c
    if wait_for_file "$case_dir/prompt.status" 50; then
        [ "$(cat "$case_dir/prompt.status")" = 0 ] || fail "prompt: status $(cat "$case_dir/prompt.status") after Ctrl+C at the prompt"
    else
        fail "prompt: Ctrl+C at the prompt did not close it"
    fi
else
    fail "prompt: no prompt 5 s after Ctrl+C: $($tmux_console capture-pane -p -J -t prompt | grep . | tail -n 3)"
fi

# break, close, twice: console_driver.exe gives each 15 s to end.
for run in break close twice; do
    eval "wait \$${run}_pid"
    if [ ! -s "$case_dir/$run.report" ]; then
        fail "$run: no report: $(grep -v '^ALSA' "$case_dir/$run.out" | tail -n 3)"
        continue
    fi
    [ "$(report_value "$run" event)" = sent ] || fail "$run: the event: $(report_value "$run" event)"
    expected=0
    [ "$run" = twice ] && expected=130
    [ "$(report_value "$run" status)" = "$expected" ] ||
        fail "$run: status $(report_value "$run" status), not $expected"
    [ "$(report_value "$run" ms)" -le 5000 ] || fail "$run: ended $(report_value "$run" ms) ms after the event"
done
# The show's own end takes about 2 s; the second Ctrl+C does not wait for it.
[ "$(report_value twice ms)" -le 1000 ] 2>/dev/null || fail "twice: ended $(report_value twice ms) ms after the second Ctrl+C"
has_closing_screen "$case_dir/break.out" || fail "break: no closing screen: $(tail -n 3 "$case_dir/break.out")"
grep -q "Set-up" "$case_dir/break.out" && fail "break: the set-up screen was drawn without a console"
grep -q '^rate 44100$' "$case_dir/break.log" || fail "break: not the default rate: $(grep '^rate' "$case_dir/break.log")"

$tmux_console kill-server 2>/dev/null
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
