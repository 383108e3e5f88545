#!/bin/sh
# Builds libxmp for WebAssembly from Debian's source package of the version
# the desktop build links (libxmp-dev), into PREFIX (include/, lib/libxmp.a,
# COPYING.libxmp, SOURCE.txt). Does nothing when PREFIX already holds it.
#
#   tools/build-libxmp-wasm.sh PREFIX
set -eu

prefix=$1
[ -f "$prefix/lib/libxmp.a" ] && grep -qs 'XM loader only' "$prefix/SOURCE.txt" && exit 0

# Debian's emcc runs on the machine's node, which may not be Debian's.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

version=$(dpkg-query -W -f='${Version}' libxmp-dev 2>/dev/null || true)
work="$prefix/src"
rm -rf "$work"
mkdir -p "$work" "$prefix/lib" "$prefix/include"
cd "$work"
echo "Fetching Debian's source of libxmp ${version:-(newest)}"
apt-get source -q "libxmp${version:+=$version}" >apt-source.log 2>&1 || { cat apt-source.log; exit 1; }
source_dir=$(find . -maxdepth 1 -type d -name 'libxmp-*' | head -n 1)
[ -n "$source_dir" ] || { echo "apt-get source libxmp failed"; exit 1; }
cd "$source_dir"

# Only the library: no depackers or ProWizard converters (the show's module
# is a plain XM file), no debug information. The page plays only the XM
# module it makes itself, so of the format loaders only the XM loader is
# kept (the list in src/format.c is cut to it): the other 50 are left out
# of the page, 150 KB of its 390 KB of program. The player and mixer are
# the same code the desktop's libxmp runs.
awk '/^const struct format_loader \*const format_loaders\[/ {
         print; print "\t&libxmp_loader_xm,"; print "\tNULL"; skip = 1; next }
     skip && /^};/ { skip = 0 }
     !skip { print }' src/format.c >src/format.c.xm
mv src/format.c.xm src/format.c
grep -q '&libxmp_loader_xm,' src/format.c || { echo "src/format.c has no list of loaders to cut"; exit 1; }
echo "Compiling libxmp to WebAssembly"
CFLAGS=-O2 emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
    --disable-depackers --disable-prowizard >configure.log 2>&1 || { tail -20 configure.log; exit 1; }
emmake make -j"$(nproc 2>/dev/null || echo 2)" >make.log 2>&1 || { tail -20 make.log; exit 1; }

cp lib/libxmp.a "$prefix/lib/"
cp include/xmp.h "$prefix/include/"
cp docs/COPYING.LIB "$prefix/COPYING.libxmp"
dsc=$(ls ../libxmp_*.dsc)
{
    echo "Debian source package $(basename "$dsc" .dsc | sed 's/_/ /')"
    echo "built with the XM loader only (src/format.c's list of loaders cut to it)"
} >"$prefix/SOURCE.txt"
