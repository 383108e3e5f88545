#!/bin/bash
# Installs the build into a temporary prefix P, then, from a folder that has
# nothing to do with the show:
#   - P/bin/vexalune 0 shows the closing screen with status 0 (the launcher
#     finds the installed files and passes its argument on),
#   - P/bin/demo-capture --max-frames 10 --wav x.wav writes ten frames of
#     sound, and --version gives the project's version,
#   - a folder holding one of the show's files is read instead of the
#     installed files,
#   - desktop-file-validate accepts the menu entry, the icon is a 128x128
#     PNG, and man renders each manual page without a warning.
#
#   install_and_run.sh BUILD_DIR VERSION
set -u
build=$1 version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
show_output() { echo "--- $1"; cat "$1"; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
    { show_output "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

for path in bin/demo bin/demo-capture bin/vexalune share/vexalune/vexalun4.xm share/vexalune/presid.pcx \
            share/applications/vexalune.desktop share/icons/hicolor/128x128/apps/vexalune.png \
            share/man/man6/vexalune.6.gz share/man/man6/demo.6.gz share/man/man1/demo-capture.1.gz \
            share/doc/vexalune/LICENSE share/doc/vexalune/THIRD-PARTY-NOTICES; do
    [ -e "$prefix/$path" ] || fail "$path is not installed"
done
# Debian's own records go only into the package.
[ -e "$prefix/share/doc/vexalune/copyright" ] && fail "the Debian copyright file is installed outside the package"

cd "$elsewhere" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

timeout 120 "$prefix/bin/vexalune" 0 < /dev/null > launcher.txt 2>&1
status=$?
if [ $status -ne 0 ] || ! grep -q "Greets go out to:" launcher.txt; then
    show_output launcher.txt
    fail "vexalune 0: status $status, expected 0 and the closing screen"
fi

timeout 120 "$prefix/bin/demo-capture" --max-frames 10 --wav x.wav < /dev/null > capture.txt 2>&1
status=$?
# Ten frames of a 70.086 Hz clock at 44100 Hz: 6292 sample frames of 4
# bytes after the 44-byte header, give or take the rounding of the last one.
size=$(stat -c %s x.wav 2>/dev/null || echo 0)
if [ $status -ne 0 ] || [ "$size" -lt $((44 + 6290 * 4)) ] || [ "$size" -gt $((44 + 6294 * 4)) ]; then
    show_output capture.txt
    fail "demo-capture --max-frames 10 --wav x.wav: status $status, x.wav $size bytes"
fi
leftovers=$(ls | grep -v -x -e launcher.txt -e capture.txt -e x.wav)
[ -z "$leftovers" ] || fail "files left in the working folder: $leftovers"

"$prefix/bin/demo-capture" --version > version.txt 2>&1
grep -q -x "demo-capture (Vexalune) $version" version.txt || { show_output version.txt; fail "--version"; }

# A folder with one of the show's files is the show's folder: here its
# module is empty, so the show stops with the sound kit's error.
mkdir own && : > own/vexalun4.xm
(cd own && timeout 120 "$prefix/bin/demo-capture" --max-frames 10 < /dev/null > ../own.txt 2>&1)
status=$?
if [ $status -ne 255 ] || ! grep -q "MIDAS error: The file is not an XM module" own.txt; then
    show_output own.txt
    fail "a folder holding vexalun4.xm was not read first (status $status)"
fi

desktop-file-validate "$prefix/share/applications/vexalune.desktop" > desktop.txt 2>&1
[ $? -eq 0 ] && [ ! -s desktop.txt ] || { show_output desktop.txt; fail "desktop-file-validate"; }

# PNG signature, then the IHDR chunk: width and height 128, 8-bit RGBA.
header=$(od -An -tx1 -N26 "$prefix/share/icons/hicolor/128x128/apps/vexalune.png" | tr -d ' \n')
[ "$header" = 89504e470d0a1a0a0000000d4948445200000080000000800806 ] ||
    fail "the icon is not a 128x128 RGBA PNG: $header"
# The round badge: clear in the corners, opaque in the middle.
alpha=$(convert "$prefix/share/icons/hicolor/128x128/apps/vexalune.png" -format '%[fx:p{0,0}.a] %[fx:p{64,64}.a]' info:)
[ "$alpha" = "0 1" ] || fail "the icon's corner and centre alpha are $alpha, expected 0 1"

for page in man6/vexalune.6.gz man6/demo.6.gz man1/demo-capture.1.gz; do
    MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" > page.txt 2> warnings.txt
    status=$?
    if [ $status -ne 0 ] || [ -s warnings.txt ]; then
        show_output warnings.txt
        fail "man --warnings -l $page: status $status"
    fi
    grep -q "$version" page.txt || fail "$page does not give the version $version"
done
# demo-capture's page lists the options its --help gives.
MANWIDTH=80 man -l "$prefix/share/man/man1/demo-capture.1.gz" 2> /dev/null | grep -q -e "--max-frames" ||
    fail "demo-capture(1) does not list --max-frames"

[ $failures -eq 0 ] || exit 1
echo "installed into a temporary prefix, ran from $elsewhere: all checks passed"
