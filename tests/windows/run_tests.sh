#!/bin/sh
# The Windows package under Wine, held against the native build:
#
#   tests/windows/run_tests.sh ZIP NATIVE_BUILD WORK [CASE...]
#
# ZIP is the package `make windows` made, NATIVE_BUILD the native build
# folder (its bin/demo-capture and show/), WORK a scratch folder (emptied).
# The package is unpacked into fresh folders and run from there, with no
# WINEPATH: a DLL could only come from Windows' own. Each case prints
# "ok NAME" or "FAILED NAME" with what went wrong; the status is the number
# of failed cases. CASE names run only those cases.
set -u

zip_file=$1
native=$2
work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
. "$here/wine_setup.sh"
wine_setup "$work/prefix" || exit 1

# The package unpacked once for the cases that only run it.
unzip -q "$zip_file" -d "$work/unpacked" || exit 1
package=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
native_capture="$native/bin/demo-capture"
show="$native/show"

failures=0
passed=0
fail() {
    echo "  $*"
    case_failed=1
}

for case_file in "$here"/case_*.sh; do
    case_name=$(basename "$case_file" .sh)
    case_name=${case_name#case_}
    if [ $# -gt 0 ]; then
        wanted=""
        for only in "$@"; do [ "$only" = "$case_name" ] && wanted=yes; done
        [ -n "$wanted" ] || continue
    fi
    case_failed=0
    case_dir="$work/$case_name"
    mkdir -p "$case_dir"
    started=$(date +%s)
    . "$case_file"
    elapsed=$(($(date +%s) - started))
    if [ "$case_failed" -eq 0 ]; then
        echo "ok $case_name (${elapsed} s)"
        passed=$((passed + 1))
    else
        echo "FAILED $case_name (${elapsed} s)"
        failures=$((failures + 1))
    fi
done
wine_teardown
echo "$passed passed, $failures failed"
exit "$failures"
