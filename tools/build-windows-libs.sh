#!/bin/sh
# Builds SDL2, libxmp and libpng as static libraries for 64-bit Windows
# (x86_64-w64-mingw32, the POSIX-threads compiler) from Debian's source
# packages, into PREFIX/VERSIONS/ (include/, lib/, lib/pkgconfig/, the
# libraries' licences under licences/, SOURCE.txt). zlib comes ready built
# from Debian's libz-mingw-w64-dev. Each library is kept under its own
# version in PREFIX/sources and built only once; the set in use is named by
# PREFIX/current. Prints the folder the libraries are in.
#
#   tools/build-windows-libs.sh PREFIX
#
# Each source package is fetched on its own: one failed download aborts a
# whole `apt-get source`, and a version named in the index can be missing
# from the archive, so the version before is tried next.
set -eu

prefix=$1
host=x86_64-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$prefix/sources"
prefix=$(cd "$prefix" && pwd)

# The source package's versions the index knows, newest first, with the
# version of the native -dev package first when given (the desktop build
# then runs the same library code).
versions_of() {
    package=$1
    native=$2
    {
        [ -n "$native" ] && dpkg-query -W -f='${Version}\n' "$native" 2>/dev/null || true
        apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -r -V
    } | awk 'NF && !seen[$0]++'
}

# Fetches the source package into PREFIX/sources/PACKAGE-VERSION/ and sets
# $source_dir to its unpacked tree and $version to the version fetched.
fetch() {
    package=$1
    native=$2
    # A version fetched before is used again.
    for candidate in $(versions_of "$package" "$native"); do
        folder="$prefix/sources/$package-$candidate"
        if [ -f "$folder/fetched" ]; then
            version=$candidate
            source_dir=$(cat "$folder/fetched")
            return 0
        fi
    done
    for candidate in $(versions_of "$package" "$native"); do
        folder="$prefix/sources/$package-$candidate"
        rm -rf "$folder"
        mkdir -p "$folder"
        echo "Fetching Debian's source of $package $candidate" >&2
        if (cd "$folder" && apt-get source -q "$package=$candidate" >apt-source.log 2>&1); then
            tree=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            if [ -n "$tree" ]; then
                echo "$tree" >"$folder/fetched"
                version=$candidate
                source_dir=$tree
                return 0
            fi
        fi
        echo "  $package $candidate could not be fetched; trying the version before" >&2
        tail -n 3 "$folder/apt-source.log" >&2 || true
        rm -rf "$folder"
    done
    echo "No source of $package could be fetched (are deb-src entries set? tools/install-deps.sh windows adds them)" >&2
    exit 1
}

# Runs a build step quietly, showing the end of its log when it fails.
step() {
    log=$1
    shift
    "$@" >"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        echo "failed: $*" >&2
        exit 1
    }
}

# Builds one autotools library into its own folder PREFIX/built/NAME-VERSION.
build_autotools() {
    name=$1
    shift
    out="$prefix/built/$name-$version"
    if [ -f "$out/done" ]; then
        echo "$out"
        return 0
    fi
    echo "Building $name $version for $host" >&2
    rm -rf "$out" "$prefix/work/$name"
    mkdir -p "$out" "$prefix/work"
    cp -a "$source_dir" "$prefix/work/$name"
    (
        cd "$prefix/work/$name"
        step "$out/configure.log" ./configure --host=$host --prefix="$out" --disable-shared --enable-static "$@"
        step "$out/make.log" make -j"$jobs"
        step "$out/install.log" make install
    )
    rm -rf "$prefix/work/$name"
    touch "$out/done"
    echo "$out"
}

command -v $host-gcc-posix >/dev/null || {
    echo "The MinGW-w64 cross compiler is missing: run tools/install-deps.sh windows" >&2
    exit 1
}
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib STRIP=$host-strip
export CFLAGS="-O2" CPPFLAGS="" LDFLAGS=""
mingw_root=/usr/$host

fetch libpng1.6 libpng-dev
png_version=$version
png_dir=$(CPPFLAGS="-I$mingw_root/include" LDFLAGS="-L$mingw_root/lib" build_autotools libpng)
png_licence="$source_dir/LICENSE"

fetch libxmp libxmp-dev
xmp_version=$version
# Only the library: the show's module is a plain XM file.
xmp_dir=$(build_autotools libxmp --disable-depackers --disable-prowizard)
xmp_licence="$source_dir/docs/COPYING.LIB"

fetch libsdl2 libsdl2-dev
sdl_version=$version
# Video, audio (WASAPI, DirectSound, winmm), events and timers are what the
# show uses; the rest is left out to keep the build and the programs small.
sdl_dir=$(build_autotools sdl2 --disable-joystick --disable-haptic --disable-hidapi --disable-sensor \
    --disable-power --disable-locale --disable-misc --disable-video-vulkan --disable-render-d3d)
sdl_licence="$source_dir/LICENSE.txt"

# The set in use: one folder with the three libraries and zlib's.
set_name="sdl2-$sdl_version+libxmp-$xmp_version+libpng-$png_version"
out="$prefix/$set_name"
if [ ! -f "$out/done" ]; then
    rm -rf "$out"
    mkdir -p "$out/include" "$out/lib/pkgconfig" "$out/licences"
    for dir in "$png_dir" "$xmp_dir" "$sdl_dir"; do
        cp -a "$dir/include/." "$out/include/"
        cp -a "$dir/lib/." "$out/lib/"
    done
    cp "$png_licence" "$out/licences/libpng.txt"
    cp "$xmp_licence" "$out/licences/libxmp.txt"
    cp "$sdl_licence" "$out/licences/SDL2.txt"
    cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/licences/zlib.txt"
    cp /usr/share/doc/mingw-w64-common/copyright "$out/licences/mingw-w64.txt"
    # The .pc files name the folder each library was built in: point them here.
    for pc in "$out"/lib/pkgconfig/*.pc; do
        sed -i "s|^prefix=.*|prefix=$out|" "$pc"
    done
    # The programs are console programs with their own main(): no SDL_main,
    # no GUI subsystem. A static libxmp wants BUILDING_STATIC, or its header
    # declares the functions as imported from a DLL.
    sed -i 's/-lmingw32 -lSDL2main //; s/ -mwindows//; s/ *-Dmain=SDL_main//' "$out/lib/pkgconfig/sdl2.pc"
    sed -i 's/^\(Cflags:.*\)$/\1 -DBUILDING_STATIC/' "$out/lib/pkgconfig/libxmp.pc"
    rm -f "$out"/lib/*.la
    {
        echo "Debian source package libsdl2 $sdl_version"
        echo "Debian source package libxmp $xmp_version"
        echo "Debian source package libpng1.6 $png_version"
        echo "Debian package libz-mingw-w64-dev $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
    } >"$out/SOURCE.txt"
    touch "$out/done"
fi
echo "$set_name" >"$prefix/current"
echo "$out"
