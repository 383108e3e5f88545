# Without ffmpeg.exe on the PATH, --video is refused with a plain message
# and nothing is written.
(cd "$case_dir" && run_wine "$package/demo-capture.exe" --max-frames 10 --video show.mp4 >/dev/null 2>err)
status=$?
[ "$status" -eq 2 ] || fail "status $status, not 2"
grep -q "needs the ffmpeg program, which is not on the PATH" "$case_dir/err" || fail "the message: $(cat "$case_dir/err")"
[ -z "$(ls -A "$case_dir" | grep -v '^err$')" ] || fail "files were left: $(ls -A "$case_dir")"
