# --video with an ffmpeg.exe that cannot be trusted, each a tiny program
# built here with MinGW-w64 and put on the PATH alone: one that reads every
# frame and exits 0 having written nothing (with no ffprobe.exe beside it,
# so the smaller check runs), one that hangs without reading, one that
# floods its standard error without reading. Each run ends with status 3
# and a plain message within seconds (a stall limit of 2 s), the earlier
# video byte for byte as it was and no temporary file left behind.
fake_cc=x86_64-w64-mingw32-gcc-posix
mkdir -p "$case_dir/lies" "$case_dir/hangs" "$case_dir/floods" "$case_dir/run"
cat >"$case_dir/lies.c" <<'SOURCE'
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
int main(void) {
    char buffer[65536];
    _setmode(_fileno(stdin), _O_BINARY);
    while (fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}
SOURCE
cat >"$case_dir/hangs.c" <<'SOURCE'
#include <windows.h>
int main(void) {
    Sleep(INFINITE);
    return 0;
}
SOURCE
cat >"$case_dir/floods.c" <<'SOURCE'
#include <stdio.h>
int main(void) {
    for (;;) fputs("ffmpeg: something is wrong\n", stderr);
}
SOURCE
for fake in lies hangs floods; do
    "$fake_cc" -O2 -o "$case_dir/$fake/ffmpeg.exe" "$case_dir/$fake.c" || fail "cannot build the $fake ffmpeg.exe"
done

cd "$case_dir/run" || exit 1
for fake in lies hangs floods; do
    echo "an earlier video" >v.mp4
    WINEPATH=$(windows_path "$case_dir/$fake") DEMO_FFMPEG_TIMEOUT=2 \
        run_wine "$package/demo-capture.exe" --max-frames 30 --video v.mp4 >/dev/null 2>"$fake.err"
    status=$?
    [ "$status" -eq 3 ] || fail "$fake: status $status, not 3: $(tail -c 500 "$fake.err")"
    case $fake in
    lies) message="ffmpeg said it finished, but the video it wrote is empty" ;;
    *) message="ffmpeg took no frame for 2 s and was stopped" ;;
    esac
    grep -q "$message" "$fake.err" || fail "$fake: the message: $(tail -c 500 "$fake.err")"
    [ "$(wc -c <"$fake.err")" -lt 20000 ] || fail "$fake: $(wc -c <"$fake.err") bytes of messages"
    [ "$(cat v.mp4)" = "an earlier video" ] || fail "$fake: the earlier video was changed"
    leftovers=$(ls -A | grep '^\.' | tr '\n' ' ')
    [ -z "$leftovers" ] || fail "$fake: temporary files left: $leftovers"
done
grep -q "ffprobe is not on the PATH" lies.err || fail "lies: the missing ffprobe is not named: $(cat lies.err)"
cd "$work" || exit 1
