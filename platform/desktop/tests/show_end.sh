# Sourced by the tests that play one cycle of `demo` in real time.
# wait_show_end: waits for the show $demo_pid to end, at most the cycle
# ($cycle_seconds) and a minute, and exits 1 when it still runs then; sets
# status to its exit status and ended to the time it ended, and clears
# demo_pid.
wait_show_end() {
    limit=$(awk -v c="$cycle_seconds" 'BEGIN { printf "%d", c + 60 }')
    waited=0
    while kill -0 "$demo_pid" 2>/dev/null; do
        waited=$((waited + 1))
        if [ "$waited" -gt $((limit * 10)) ]; then
            echo "demo still runs ${limit} s after it started"
            exit 1
        fi
        sleep 0.1
    done
    wait "$demo_pid"
    status=$?
    demo_pid=""
    ended=$(date +%s.%N)
}
