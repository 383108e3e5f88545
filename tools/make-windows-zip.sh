#!/bin/sh
# Puts the Windows package together: the two programs (stripped), the
# show's fourteen files beside them, README.txt, the licence and the
# third-party notices with the licences of the libraries linked into the
# programs, all in one folder inside the zip, text files with Windows line
# ends.
#
#   tools/make-windows-zip.sh ZIP BIN_DIR SHOW_DIR SHOW_LIST LIBS_DIR VERSION
#
# SHOW_LIST is the native build's generated/show_files.txt: the show's file
# names, one a line.
set -eu

mkdir -p "$(dirname "$1")"
zip_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin_dir=$2
show_dir=$3
show_list=$4
libs_dir=$5
version=$6
root=$(cd "$(dirname "$0")/.." && pwd)

name=vexalune-$version-windows-x64
stage=$zip_file.stage
rm -rf "$stage"
mkdir -p "$stage/$name"

for program in demo demo-capture; do
    x86_64-w64-mingw32-strip -o "$stage/$name/$program.exe" "$bin_dir/$program.exe"
done
[ -s "$show_list" ] || { echo "The list of the show's files, $show_list, is missing" >&2; exit 1; }
for file in $(cat "$show_list"); do
    [ -f "$show_dir/$file" ] || { echo "The show's file $show_dir/$file is missing" >&2; exit 1; }
    cp "$show_dir/$file" "$stage/$name/"
done

# Text for Notepad: CR LF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/g" "$root/packaging/windows/README.txt" >"$stage/readme.tmp"
crlf "$stage/readme.tmp" "$stage/$name/README.txt"
crlf "$root/LICENSE" "$stage/$name/LICENSE.txt"
{
    cat "$root/packaging/windows/NOTICES-windows.txt"
    echo
    cat "$libs_dir/SOURCE.txt"
    for licence in SDL2 libxmp libpng zlib mingw-w64; do
        echo
        echo
        echo "==== The licence of $licence ===="
        echo
        cat "$libs_dir/licences/$licence.txt"
    done
} >"$stage/notices.tmp"
crlf "$stage/notices.tmp" "$stage/$name/THIRD-PARTY-NOTICES.txt"
rm -f "$stage/readme.tmp" "$stage/notices.tmp"

# The same bytes for the same files: fixed times, no extra attributes.
find "$stage/$name" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}" {} +
rm -f "$zip_file" "$zip_file.tmp"
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -X -q -9 "$zip_file.tmp" -@)
mv "$zip_file.tmp" "$zip_file"
rm -rf "$stage"
echo "$zip_file"
