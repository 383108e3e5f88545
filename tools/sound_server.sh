# Shell functions for the scripts that run demo through a real sound server
# with a null sink: sourced, not run. They add every process they start to
# the caller's $pids, which the caller ends.

# stop_started: ends every process in $pids and waits for each (for the
# caller's clean-up at exit).
stop_started() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
}

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds, for up to 10 s;
# then says WHAT, shows the server's log and exits 1.
wait_for() {
    what=$1
    shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "$what:"
            cat "$XDG_RUNTIME_DIR/server.log"
            exit 1
        fi
        sleep 0.1
    done
}

# start_sound_server pulseaudio|pipewire WORK: starts the server in the
# private runtime folder WORK (its log in WORK/server.log), with a null sink
# as the default sink, and returns once a client can play to it. PipeWire's
# session manager wants a session bus: run the caller under
# dbus-run-session.
start_sound_server() {
    export XDG_RUNTIME_DIR="$2" HOME="$2" PULSE_RUNTIME_PATH="$2/pulse"
    unset PULSE_SERVER DISPLAY WAYLAND_DISPLAY SDL_AUDIODRIVER PULSE_LATENCY_MSEC
    case "$1" in
        pulseaudio)
            # As root it warns that it is meant for the system mode and goes on.
            pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
                -L module-null-sink -L module-native-protocol-unix >"$2/server.log" 2>&1 &
            pids="$pids $!"
            wait_for "PulseAudio did not start" pactl info
            ;;
        pipewire)
            pipewire >"$2/server.log" 2>&1 &
            pids="$pids $!"
            # The session manager and the pulse server give up when PipeWire
            # is not there yet: wait for its socket.
            wait_for "PipeWire did not start" test -S "$2/pipewire-0"
            wireplumber >>"$2/server.log" 2>&1 &
            pids="$pids $!"
            pipewire-pulse >>"$2/server.log" 2>&1 &
            pids="$pids $!"
            wait_for "pipewire-pulse did not start" pactl info
            # The pulse server may answer before PipeWire can make nodes,
            # and take a moment to offer a new sink as the default.
            wait_for "PipeWire made no null sink" pactl load-module module-null-sink sink_name=null
            wait_for "PipeWire did not take the null sink as its default" pactl set-default-sink null
            ;;
        *) echo "unknown server $1"; exit 2 ;;
    esac
}
