#!/bin/sh
# The sound server goes away while the set-up screen is open: the line that
# says the show runs without sound names that server, not SDL's last try.
#   lost_server_message.sh DEMO SHOW_DIR
# Runs demo in a tmux pane against a real PulseAudio with a null sink, kills
# the server once the set-up screen names it, then presses Enter.
# Exits 77 (skipped) when a program it needs is not installed.
set -u
demo=$1 show=$2
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
demo=$(absolute "$demo") show=$(absolute "$show")
for tool in pulseaudio pactl tmux; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 700 "$work"
pids=""
tmux_() { env -u TMUX tmux -S "$work/tmux.socket" -f /dev/null "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$(dirname "$0")/../../../tools/sound_server.sh"
start_sound_server pulseaudio "$work"
server_pid=${pids##* }

# wait_pane TEXT: until the pane shows TEXT, for up to 60 s.
wait_pane() {
    tries=0
    until tmux_ capture-pane -p | grep -qF "$1"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ]; then
            echo "the pane never showed \"$1\":"
            tmux_ capture-pane -p
            exit 1
        fi
        sleep 0.2
    done
}

tmux_ new-session -d -x 200 -y 40 \
    "cd '$show' && env -u DISPLAY -u WAYLAND_DISPLAY '$demo' 0; echo status=\$?; exec sleep 3600"
wait_pane "Default device (PulseAudio"
kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null
tmux_ send-keys Enter
wait_pane "status="
pane=$(tmux_ capture-pane -p -J)
echo "$pane" | grep -F "No usable sound device"
if ! echo "$pane" | grep -qF "No usable sound device (PulseAudio"; then
    echo "the line does not name the server that went away:"
    echo "$pane"
    exit 1
fi
echo "$pane" | grep -qF "is gone" || { echo "the line does not say the server is gone"; exit 1; }
echo "$pane" | grep -qF "status=0" || { echo "demo did not end with status 0:"; echo "$pane"; exit 1; }
