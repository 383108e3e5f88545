#!/bin/sh
# Installs the Debian packages that are missing, with sudo when not run as
# root:
#   install-deps.sh        what building and playing the show needs (make play)
#   install-deps.sh test   that, and what the tests, the benchmarks, the
#                          sanitizer and fuzzing runs and CI need
#   install-deps.sh web    what `make web` and the browser tests need: the
#                          Emscripten compiler, zopfli (the page's files
#                          compressed), Chromium and Firefox ESR,
#                          PulseAudio (a null sink for Firefox's sound on a
#                          machine without a sound card), Node.js with npm,
#                          and deb-src entries so that `apt-get source libxmp`
#                          can fetch the music library's source to be
#                          compiled to WebAssembly
#   install-deps.sh windows what `make windows` and `make test-windows` need:
#                          the MinGW-w64 cross compiler (its POSIX-threads
#                          flavour), zlib built for it, Wine, zip, and the
#                          deb-src entries for the libraries' sources
set -eu

# Building the programs and the show's files, and running the show.
play_packages="build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev libpng-dev libpulse-dev libpipewire-0.3-dev \
libdbus-1-dev"
# GoogleTest and Google Benchmark; ffmpeg for demo-capture's videos and their
# tests; ImageMagick, Xvfb and xdotool for the window tests; tmux for the
# terminal tests; openmpt123 to check the module in a second player; clang
# for the fuzzers; the Debian package, manual page and menu entry tools for
# `make deb` and the install test; the sound servers for the sound server
# test; Pillow and NumPy for tools/sync_offsets.
test_packages="libgtest-dev libgmock-dev libbenchmark-dev ffmpeg imagemagick xvfb xauth xdotool tmux \
openmpt123 clang \
dpkg-dev help2man lintian desktop-file-utils man-db groff-base \
pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-bin dbus-daemon python3-pil python3-numpy"
web_packages="emscripten zopfli chromium firefox-esr pulseaudio pulseaudio-utils dpkg-dev python3"
# The cross compiler, its zlib, the tools that build SDL2, libxmp and libpng
# from Debian's source packages, Wine (with its PulseAudio driver) to run
# the programs, zip for the package, and tmux for a console to type into.
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
libz-mingw-w64-dev dpkg-dev make pkg-config autoconf automake libtool zip unzip wine wine64 libwine \
xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils python3-pil python3-numpy tmux"

case "${1:-play}" in
    play) packages=$play_packages ;;
    test) packages="$play_packages $test_packages" ;;
    web) packages=$web_packages ;;
    windows) packages=$windows_packages ;;
    *) echo "usage: install-deps.sh [play|test|web|windows]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done

need_update=""
if [ "${1:-play}" = web ]; then
    # A Node.js that did not come from Debian brings its own npm; Debian's
    # npm would ask for Debian's nodejs in its place.
    command -v node >/dev/null 2>&1 || missing="$missing nodejs"
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
if [ "${1:-play}" = web ] || [ "${1:-play}" = windows ]; then
    # The source list: every Debian entry of the machine, as deb-src.
    if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "Adding deb-src entries for Debian's source packages"
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -f "$list" ] && grep -qs 'debian' "$list" || continue
            sed 's/^Types: *deb$/Types: deb-src/' "$list" |
                $sudo tee "/etc/apt/sources.list.d/$(basename "$list" .sources)-src.sources" >/dev/null
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list |
                $sudo tee /etc/apt/sources.list.d/debian-src.list >/dev/null
        fi
        need_update=yes
    fi
fi

[ -z "$missing" ] && [ -z "$need_update" ] && exit 0

$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
[ -z "$missing" ] && exit 0
echo "Installing missing packages:$missing"
# shellcheck disable=SC2086
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
