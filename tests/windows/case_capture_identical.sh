# demo-capture.exe under Wine writes the same bytes as the native
# demo-capture for the same options: at 44100 Hz the WAV, the sync CSV and
# the PNG of every display frame of a whole cycle; at 48000 Hz the WAV and
# the sync CSV of a whole cycle (the frames would double the case's time,
# and the syncs, the one thing the rate changes for the picture, are in the
# CSV). It runs from another folder, without --dir: it finds the show's
# files beside itself.
for rate in 44100 48000; do
    out="$case_dir/$rate"
    mkdir -p "$out/native" "$out/windows"
    frames=""
    [ "$rate" = 44100 ] && frames=yes
    "$native_capture" --dir "$show" --rate "$rate" --wav "$out/native/show.wav" --syncs "$out/native/syncs.csv" \
        ${frames:+--frames "$out/native/frames"} >"$out/native/stdout" || fail "native demo-capture at $rate Hz failed"
    (cd "$out/windows" && run_wine "$package/demo-capture.exe" --rate "$rate" --wav show.wav --syncs syncs.csv \
        ${frames:+--frames frames} >stdout) || fail "demo-capture.exe at $rate Hz ended with status $?"
    cmp "$out/native/show.wav" "$out/windows/show.wav" || fail "the WAV at $rate Hz differs"
    cmp "$out/native/syncs.csv" "$out/windows/syncs.csv" || fail "the sync CSV at $rate Hz differs"
    # The cycle ends at the tunnel's last sync, late in the cycle.
    last=$(tail -n 1 "$out/native/syncs.csv" | cut -d, -f1)
    [ "$last" -gt 10000 ] 2>/dev/null || fail "the last sync at $rate Hz is at frame $last: not a whole cycle"
    [ -n "$frames" ] || continue
    count=$(find "$out/native/frames" -name 'frame-*.png' | wc -l)
    [ "$count" -gt 10000 ] || fail "only $count frames at $rate Hz: not a whole cycle"
    (cd "$out/native/frames" && sha256sum frame-*.png) >"$out/native/frames.sha256"
    (cd "$out/windows/frames" && sha256sum frame-*.png) >"$out/windows/frames.sha256"
    if ! cmp -s "$out/native/frames.sha256" "$out/windows/frames.sha256"; then
        fail "PNG frames at $rate Hz differ: $(diff "$out/native/frames.sha256" "$out/windows/frames.sha256" | head -n 3)"
    fi
    # The frames take room; their digests stay.
    rm -rf "$out/native/frames" "$out/windows/frames"
done
