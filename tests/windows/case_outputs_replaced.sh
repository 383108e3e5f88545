# Outputs that exist are replaced by a second run (Windows' rename would
# refuse); a refused run leaves them byte for byte as they were, whether
# two options name one file under two spellings or an output is the show's
# own file; no temporary file is left behind.
"$native_capture" --dir "$show" --range 100:160 --wav "$case_dir/expected.wav" --syncs "$case_dir/expected.csv" \
    >/dev/null || fail "native demo-capture failed"
mkdir -p "$case_dir/run"
cd "$case_dir/run" || exit 1
echo "an earlier file" >x.wav
echo "an earlier file" >x.csv
for attempt in first second; do
    run_wine "$package/demo-capture.exe" --range 100:160 --wav x.wav --syncs x.csv >/dev/null 2>"$attempt.err" ||
        fail "the $attempt run over existing outputs ended with status $?: $(cat "$attempt.err")"
    cmp -s x.wav "$case_dir/expected.wav" || fail "after the $attempt run x.wav is not the expected sound"
    cmp -s x.csv "$case_dir/expected.csv" || fail "after the $attempt run x.csv is not the expected syncs"
done
cp x.wav before.wav
cp x.csv before.csv
run_wine "$package/demo-capture.exe" --range 100:160 --wav x.wav --syncs X.WAV >/dev/null 2>same.err
status=$?
[ "$status" -eq 2 ] || fail "x.wav and X.WAV together: status $status, not 2"
grep -q "name the same file" same.err || fail "x.wav and X.WAV together: $(cat same.err)"
own=$(windows_path "$package/vexalun4.xm")
run_wine "$package/demo-capture.exe" --range 100:160 --wav "$own" --syncs x.csv >/dev/null 2>own.err
status=$?
[ "$status" -eq 2 ] || fail "the module as the WAV: status $status, not 2"
grep -q "the show's own file vexalun4.xm" own.err || fail "the module as the WAV: $(cat own.err)"
cmp -s x.wav before.wav || fail "a refused run changed x.wav"
cmp -s x.csv before.csv || fail "a refused run changed x.csv"
cmp -s "$package/vexalun4.xm" "$show/vexalun4.xm" || fail "a refused run changed the module"
leftovers=$(ls -A | grep '^\.' | tr '\n' ' ')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
cd "$work" || exit 1
