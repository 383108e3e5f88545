# demo-capture.exe under Wine writes the same bytes as the native
# demo-capture for the same options, at 44100 and at 48000 Hz: the WAV and
# the sync CSV of a whole cycle, and the PNGs of eight clips of 20 display
# frames spread over the cycle so that every scene has at least one (the
# intro twice, the tunnel twice). A clip costs the frames before it, not
# the PNGs of the whole cycle, which took four minutes for one rate. It
# runs from another folder, without --dir: it finds the show's files
# beside itself.
clip_starts="900 2700 4500 6300 8100 9900 11700 13500"
for rate in 44100 48000; do
    out="$case_dir/$rate"
    mkdir -p "$out/native" "$out/windows"
    "$native_capture" --dir "$show" --rate "$rate" --wav "$out/native/show.wav" --syncs "$out/native/syncs.csv" \
        >"$out/native/stdout" || fail "native demo-capture at $rate Hz failed"
    (cd "$out/windows" && run_wine "$package/demo-capture.exe" --rate "$rate" --wav show.wav --syncs syncs.csv \
        >stdout) || fail "demo-capture.exe at $rate Hz ended with status $?"
    cmp "$out/native/show.wav" "$out/windows/show.wav" || fail "the WAV at $rate Hz differs"
    cmp "$out/native/syncs.csv" "$out/windows/syncs.csv" || fail "the sync CSV at $rate Hz differs"
    # The cycle ends at the tunnel's last sync, late in the cycle.
    last=$(tail -n 1 "$out/native/syncs.csv" | cut -d, -f1)
    [ "$last" -gt 13500 ] 2>/dev/null || fail "the last sync at $rate Hz is at frame $last: not a whole cycle"
    for first in $clip_starts; do
        range="$first:$((first + 19))"
        "$native_capture" --dir "$show" --rate "$rate" --range "$range" --frames "$out/native/frames" \
            >/dev/null || fail "native demo-capture --range $range at $rate Hz failed"
        (cd "$out/windows" && run_wine "$package/demo-capture.exe" --rate "$rate" --range "$range" \
            --frames frames >/dev/null) || fail "demo-capture.exe --range $range at $rate Hz ended with status $?"
    done
    count=$(find "$out/native/frames" -name 'frame-*.png' | wc -l)
    [ "$count" -eq 160 ] || fail "$count native frames at $rate Hz, expected 160"
    (cd "$out/native/frames" && sha256sum frame-*.png) >"$out/native/frames.sha256"
    (cd "$out/windows/frames" && sha256sum frame-*.png) >"$out/windows/frames.sha256"
    if ! cmp -s "$out/native/frames.sha256" "$out/windows/frames.sha256"; then
        fail "PNG frames at $rate Hz differ: $(diff "$out/native/frames.sha256" "$out/windows/frames.sha256" | head -n 3)"
    fi
done
