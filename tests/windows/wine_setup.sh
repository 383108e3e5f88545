# Sourced by the Windows tests: a Wine prefix of their own, made once before
# any case runs (so that cases never race to create it), an X server for
# the window, and helpers to run a program under Wine.
#
# Wine asks for Mono and Gecko when a prefix is made unless told that those
# DLLs are not wanted; bookworm has no `wine64` on the PATH, `wine` runs
# 64-bit programs.

wine_setup() {
    export WINEPREFIX=$1
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEDEBUG=-all
    export WINEARCH=win64
    # Wine reads the command line and file names in the locale's encoding.
    export LC_ALL=C.UTF-8
    unset WINEPATH
    if [ -z "${DISPLAY:-}" ]; then
        # A display of our own for the window tests.
        display_number=$((90 + $$ % 100))
        Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$display_number"
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$display_number" ] && break
            sleep 0.1
        done
    fi
    wineboot --init >/dev/null 2>&1 || {
        echo "wineboot --init failed"
        return 1
    }
    wineserver -w
}

wine_teardown() {
    wineserver -k 2>/dev/null || true
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}

# Runs a Windows program with its arguments; its status is ours. Its
# standard input is empty, as in CI.
run_wine() {
    wine "$@" </dev/null
}

# The Windows form of a Linux path (Wine's Z: drive sees the whole tree).
windows_path() {
    winepath -w "$1" 2>/dev/null
}
