#!/bin/bash
# Runs one cycle of the show through demo-capture with one of its files
# missing, empty, cut to half its length, or replaced by garbage, and checks
# that the show does what the README's table says: no crash, no hang, the
# right message and exit status.
#
#   run_case.sh DEMO_CAPTURE SHOW_DIR FILE missing|empty|truncated|garbage
set -u
capture=$1 show=$2 file=$3 mode=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$show"/* "$work"/
target="$work/$file"
case $mode in
    missing) rm "$target" ;;
    empty) : > "$target" ;;
    truncated) head -c $(($(stat -c %s "$show/$file") / 2)) "$show/$file" > "$target" ;;
    # Fixed garbage, the same on every run: 100000 bytes of a byte counter
    # scrambled by a multiplier.
    garbage) LC_ALL=C awk 'BEGIN { x = 7; for (i = 0; i < 100000; i++) { x = (x * 75 + 74) % 65537; printf "%c", x % 256 } }' \
                 > "$target" ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac

fail() { echo "FAIL ($file $mode): $*"; echo "--- output"; cat "$work/out.txt"; exit 1; }

(cd "$work" && timeout 300 "$capture" --syncs syncs.csv > out.txt 2>&1)
status=$?
[ $status -eq 124 ] && fail "did not end within 300 s"
grep -q -E 'AddressSanitizer|runtime error|LeakSanitizer' "$work/out.txt" && fail "sanitizer report"

if [ "$file" = vexalun4.xm ]; then
    case $mode in
        missing) expected="MIDAS error: Cannot open the module file" ;;
        empty|garbage) expected="MIDAS error: The file is not an XM module" ;;
        # Cut inside the sample data, the module still loads: the cut
        # samples are shorter and the show runs.
        truncated) expected="" ;;
    esac
    if [ -n "$expected" ]; then
        [ $status -eq 255 ] || fail "status $status, expected 255"
        grep -q "^$expected" "$work/out.txt" || fail "no '$expected'"
        grep -q "Greets go out to:" "$work/out.txt" && fail "closing screen after a sound-kit error"
        exit 0
    fi
fi

[ $status -eq 0 ] || fail "status $status, expected 0"
grep -q "Greets go out to:" "$work/out.txt" || fail "no closing screen"
if [ "$mode" = missing ] && [ "$file" != vexalun4.xm ]; then
    grep -q "Couldn't find $file!" "$work/out.txt" || fail "no \"Couldn't find $file!\""
else
    grep -q "Couldn't find" "$work/out.txt" && fail "unexpected \"Couldn't find\""
fi
# The whole cycle ran: the tunnel's cut to black is the last sync.
tail -n 1 "$work/syncs.csv" | grep -q ',9$' || fail "the cycle did not run to the tunnel's end"
exit 0
